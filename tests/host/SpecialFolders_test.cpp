/*
 * Checks where the program looks for its settings folders and profile file, and which paths count
 * as existing. TestEnv replaces the real environment with a fixed set of variables and a chosen
 * Windows directory, so results do not depend on the user running the tests. FindIniFileTest
 * builds on it with three candidate folders inside a temporary one and places files there to see
 * which is found first. The remaining tests check the path functions on real files and folders.
 */
#include "host/SpecialFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TempDir.h"
#include "host/HostError.h"
#include "host/IniFile.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteTextFile;

// The environment of one test: its own variables and Windows directory.
class TestEnv : public Env {
 public:
  TestEnv(std::map<std::string, std::string> variables, std::string windows_directory = "/etc")
      : variables_(std::move(variables)), windows_directory_(std::move(windows_directory)) {}
  std::optional<std::string> GetVariable(const std::string& name) const override {
    // An absent variable gives nothing, while one set to "" gives an empty string, so the tests
    // can present both cases to the code.
    auto it = variables_.find(name);
    if (it == variables_.end()) return std::nullopt;
    return it->second;
  }
  std::string WindowsDirectory() const override { return windows_directory_; }

 private:
  std::map<std::string, std::string> variables_;
  std::string windows_directory_;
};

// Folder 26 comes from XDG_CONFIG_HOME, else from HOME with "/.config"; folder 35 is the first
// absolute entry of XDG_CONFIG_DIRS, else "/etc/xdg". Empty and relative entries are passed over:
// ":rel:/b/" gives "/b/". A known folder ends in exactly one slash, and empty text means that
// there is none.
TEST(GetSpecialFolderTest, FollowsTheBaseDirectoryVariables) {
  const struct {
    const char* what;
    std::map<std::string, std::string> variables;
    int csidl;
    std::string expected;
  } cases[] = {
      {"user: XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}},
       26,
       "/x/cfg/"},
      {"user: one separator only", {{"XDG_CONFIG_HOME", "/x/cfg/"}}, 26, "/x/cfg/"},
      {"user: HOME/.config", {{"HOME", "/home/u"}}, 26, "/home/u/.config/"},
      {"user: empty variable ignored",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
       26,
       "/home/u/.config/"},
      {"user: relative variable ignored",
       {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
       26,
       "/home/u/.config/"},
      {"user: nothing known", {}, 26, ""},
      {"shared: first of XDG_CONFIG_DIRS", {{"XDG_CONFIG_DIRS", "/a:/b"}}, 35, "/a/"},
      {"shared: first usable one", {{"XDG_CONFIG_DIRS", ":rel:/b/"}}, 35, "/b/"},
      {"shared: default", {}, 35, "/etc/xdg/"},
      {"shared: empty variable", {{"XDG_CONFIG_DIRS", ""}}, 35, "/etc/xdg/"},
      {"unknown folder number", {{"HOME", "/home/u"}}, 5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetSpecialFolder(c.csidl, TestEnv(c.variables)), c.expected) << c.what;
  }
  TestEnv env(
      std::map<std::string, std::string>{{"XDG_CONFIG_HOME", "/u"}, {"XDG_CONFIG_DIRS", "/s"}});
  // These two must agree with folder numbers 26 and 35.
  EXPECT_EQ(GetAppDataFolder(env), "/u/");
  EXPECT_EQ(GetCommonAppDataFolder(env), "/s/");
}

// Three candidate folders in a temporary folder.
class FindIniFileTest : public ::testing::Test {
 protected:
  // Only names a path: the folder comes into being when Put writes a file below it, so a test can
  // leave any of the three absent.
  std::string User() const { return dir_.File("user"); }
  std::string Shared() const { return dir_.File("shared"); }
  std::string Windows() const { return dir_.File("windows"); }
  TestEnv MakeEnv(std::string windows_directory) const {
    // Only the first usable entry is the shared folder, so the "/etc/xdg" after it does not bring
    // the machine's own files into the search.
    return TestEnv({{"XDG_CONFIG_HOME", User()}, {"XDG_CONFIG_DIRS", Shared() + ":/etc/xdg"}},
                   std::move(windows_directory));
  }
  // The value marks which copy was read, so a test can check the content as well as the path.
  void Put(const std::string& folder, const std::string& value) const {
    WriteTextFile(fs::path(folder) / "Kalimo.ini", "[Files]\nDataBase=" + value + "\n");
  }

  // GoogleTest builds a new fixture for each test, so no test sees files placed by another.
  TempDir dir_;
};

// All three files exist at first and are removed one by one, so each step uncovers the next
// candidate. The user and shared folders are searched in their "Kalimoware" subfolder, the Windows
// directory directly.
TEST_F(FindIniFileTest, SearchesTheThreeFoldersInOrder) {
  const TestEnv env = MakeEnv(Windows());
  Put(User() + "/Kalimoware", "user");
  Put(Shared() + "/Kalimoware", "shared");
  Put(Windows(), "windows");

  // value_or turns "not found" into an empty path, which then shows up as an ordinary mismatch.
  // The doubled slash expected below arises because the folder part ends in a slash and the name
  // passed in begins with one.
  std::string found = FindIniFile("/Kalimo.ini", env).value_or("");
  EXPECT_EQ(found, User() + "/Kalimoware//Kalimo.ini");
  EXPECT_EQ(ReadIniValue(found, "Files", "DataBase"), "user");

  fs::remove(User() + "/Kalimoware/Kalimo.ini");
  found = FindIniFile("/Kalimo.ini", env).value_or("");
  EXPECT_EQ(found, Shared() + "/Kalimoware//Kalimo.ini");
  EXPECT_EQ(ReadIniValue(found, "Files", "DataBase"), "shared");

  fs::remove(Shared() + "/Kalimoware/Kalimo.ini");
  found = FindIniFile("/Kalimo.ini", env).value_or("");
  EXPECT_EQ(found, Windows() + "//Kalimo.ini");
  EXPECT_EQ(ReadIniValue(found, "Files", "DataBase"), "windows");
}

// The file lies directly in the user folder, one level above where the search looks.
TEST_F(FindIniFileTest, NoneFoundGivesNothing) {
  Put(User(), "not in Kalimoware");
  EXPECT_EQ(FindIniFile("/Kalimo.ini", MakeEnv(Windows())), std::nullopt);
}

TEST_F(FindIniFileTest, HiddenFileCountsAsMissing) {
  WriteTextFile(fs::path(User()) / "Kalimoware" / ".Kalimo.ini", "[Files]\n");
  WriteTextFile(fs::path(Windows()) / ".Kalimo.ini", "[Files]\n");
  EXPECT_EQ(FindIniFile("/.Kalimo.ini", MakeEnv(Windows())), std::nullopt);
}

// A folder named like the file does not end the search; it goes on to the shared folder.
TEST_F(FindIniFileTest, FolderOfThatNameCountsAsMissing) {
  fs::create_directories(fs::path(User()) / "Kalimoware" / "Kalimo.ini");
  Put(Shared() + "/Kalimoware", "shared");
  EXPECT_EQ(FindIniFile("/Kalimo.ini", MakeEnv(Windows())),
            Shared() + "/Kalimoware//Kalimo.ini");
}

TEST_F(FindIniFileTest, WindowsDirectoryMustFitTheBuffer) {
  // 65 characters fit the 66-character buffer with its NUL; 66 do not.
  const std::string base = dir_.File("w");
  // Leaves room for the slash and at least one filler character. Without it the subtractions below
  // could wrap round, as size() is unsigned.
  ASSERT_LT(base.size() + 2, 65u);
  // With a base of 30 characters, for example, the filler is 65 - 30 - 1 = 34, and 30 + 1 + 34
  // makes 65.
  const std::string fits = base + "/" + std::string(65 - base.size() - 1, 'x');
  const std::string too_long = base + "/" + std::string(66 - base.size() - 1, 'y');
  ASSERT_EQ(fits.size(), 65u);
  ASSERT_EQ(too_long.size(), 66u);
  Put(fits, "fits");
  Put(too_long, "too long");

  EXPECT_EQ(FindIniFile("/Kalimo.ini", MakeEnv(fits)), fits + "//Kalimo.ini");
  // The file does exist there, so finding nothing shows that the length alone rules the directory
  // out.
  EXPECT_EQ(FindIniFile("/Kalimo.ini", MakeEnv(too_long)), std::nullopt);
}

// With neither XDG_CONFIG_HOME nor HOME set, the user folder is empty text, and what remains is a
// path relative to the working directory.
TEST_F(FindIniFileTest, UnknownUserFolderMeansTheCurrentDirectory) {
  Put(dir_.File("Kalimoware"), "relative");
  // The working directory belongs to the whole process. The search has to run while it is changed,
  // and it is put back before the check so that later tests start from the usual place.
  const fs::path previous = fs::current_path();
  fs::current_path(dir_.path());
  const std::optional<std::string> found =
      FindIniFile("/Kalimo.ini", TestEnv(std::map<std::string, std::string>{}, Windows()));
  fs::current_path(previous);
  EXPECT_EQ(found, "Kalimoware//Kalimo.ini");
}

// Only the last part of a path decides whether it is hidden: ".hidden-folder/inside.txt" is seen,
// ".hidden-folder/" is not. Trailing slashes are accepted after a folder but not after a file.
TEST(VisibleFileOrFolderExistsTest, SeesOrdinaryFilesAndFoldersThatAreNotHidden) {
  TempDir dir;
  WriteTextFile(dir.path() / "file.txt", "x");
  WriteTextFile(dir.path() / ".hidden", "x");
  WriteTextFile(dir.path() / ".hidden-folder" / "inside.txt", "x");
  fs::create_directories(dir.path() / "folder");
  const struct {
    std::string path;
    bool expected;
  } cases[] = {
      {dir.File("file.txt"), true},
      {dir.File("folder"), true},
      {dir.File("folder") + "/", true},
      {dir.File("folder") + "//", true},
      {dir.path().string() + "//file.txt", true},
      {dir.File("file.txt") + "/", false},
      {dir.File(".hidden"), false},
      {dir.File(".hidden-folder"), false},
      {dir.File(".hidden-folder") + "/", false},
      {dir.File(".hidden-folder") + "/inside.txt", true},
      {dir.File("missing"), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleFileOrFolderExists(c.path), c.expected) << c.path;
}

TEST(VisibleFileExistsTest, SeesOrdinaryFilesOnlyThatAreNotHidden) {
  TempDir dir;
  WriteTextFile(dir.path() / "file.txt", "x");
  WriteTextFile(dir.path() / ".hidden", "x");
  fs::create_directories(dir.path() / "folder");
  const struct {
    std::string path;
    bool expected;
  } cases[] = {
      {dir.File("file.txt"), true},
      {dir.path().string() + "//file.txt", true},
      {dir.File("folder"), false},
      {dir.File("folder") + "/", false},
      {dir.File("file.txt") + "/", false},
      {dir.File(".hidden"), false},
      {dir.File("missing"), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleFileExists(c.path), c.expected) << c.path;
}

// The path comes back character for character, with its trailing or doubled slash left in place.
TEST(ExistingShortPathTest, GivesAnExistingPathBack) {
  TempDir dir;
  fs::create_directories(dir.path() / "Kalimo");
  for (const std::string& path :
       {dir.File("Kalimo"), dir.File("Kalimo") + "/", dir.path().string() + "//Kalimo"}) {
    EXPECT_EQ(ExistingShortPath(path), path);
  }
}

TEST(ExistingShortPathTest, MissingPathThrows53) {
  TempDir dir;
  const std::string missing = dir.File("missing");
  try {
    ExistingShortPath(missing);
    // Reached only when nothing was thrown; without it the test would pass silently in that case.
    FAIL() << "no error";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), 53);
    EXPECT_EQ(error.Description(), "Fichier introuvable");
  }
}

}  // namespace
}  // namespace kalimo
