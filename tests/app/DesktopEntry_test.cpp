// The desktop menu entry: valid for freedesktop's own validator
// (desktop-file-validate), and each of its actions starts the program with options that
// open that action's window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "app/CommandLine.h"
#include "app/WindowClass.h"

namespace kalimo {
namespace {

// Reads the packaged menu entry as plain text and holds it against the program's own code.
// ReadGroups turns the entry into groups of keys, and Split cuts its lists and command lines into
// words. The words of each action's Exec go through ParseCommandLine, so an option renamed on one
// side alone fails here. The icon test reads its images straight from the packaging folder. Each
// test reads its files anew, so the tests can run in any order.
const std::string kEntry = std::string(KALIMO_SOURCE_DIR) + "/packaging/kalimo-update.desktop";
constexpr const char* kValidator = "/usr/bin/desktop-file-validate";

// The groups of the entry, each a map of its keys.
std::map<std::string, std::map<std::string, std::string>> ReadGroups(const std::string& path) {
  std::map<std::string, std::map<std::string, std::string>> groups;
  std::ifstream in(path);
  std::string group;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // For "[Desktop Action trial]" the bracket closes at index 21, so 20 characters from index 1
      // give "Desktop Action trial".
      group = line.substr(1, line.find(']') - 1);
      continue;
    }
    const std::size_t equals = line.find('=');
    // Only the first '=' separates, so a value may hold others. Spaces around it are kept, and a
    // key repeated in its group keeps the last value.
    groups[group][line.substr(0, equals)] = line.substr(equals + 1);
  }
  return groups;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    // A doubled separator would give an empty part. A closing one gives none: "trial;restore;"
    // yields two parts.
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

TEST(DesktopEntryTest, PassesTheValidator) {
  if (access(kValidator, X_OK) != 0) GTEST_SKIP() << "desktop-file-validate missing";
  const testing::ProcessResult result =
      testing::RunProcess(kValidator, {kEntry}, testing::CurrentEnvironment());
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // The validator also prints hints with status 0; the entry has none.
  EXPECT_EQ(result.out + result.err, "");
}

TEST(DesktopEntryTest, EachActionOpensItsOwnWindowTheHarmlessOnesFirst) {
  const auto groups = ReadGroups(kEntry);
  ASSERT_TRUE(groups.contains("Desktop Entry"));
  EXPECT_EQ(groups.at("Desktop Entry").at("Exec"), "kalimo-update");
  const std::vector<std::string> actions = Split(groups.at("Desktop Entry").at("Actions"), ';');
  // Comparing the whole list fixes the order too, and an action added to the entry fails here
  // until this test knows it.
  ASSERT_EQ(actions, (std::vector<std::string>{"trial", "restore", "history"}));

  struct Expected {
    std::string action;
    std::string name;
    bool dry_run;
    bool restore;
    bool history;
  };
  for (const Expected& expected :
       {Expected{"trial", "Essai sans modifier la base", true, false, false},
        Expected{"restore", "Remettre la copie d'avant la mise à jour", false, true, false},
        Expected{"history", "Historique des mises à jour", false, false, true}}) {
    SCOPED_TRACE(expected.action);
    const auto& group = groups.at("Desktop Action " + expected.action);
    EXPECT_EQ(group.at("Name"), expected.name);
    std::vector<std::string> words = Split(group.at("Exec"), ' ');
    // An empty Exec must stop the test here: front() and begin() + 1 below need at least one word.
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), "kalimo-update");
    const CommandLine line = ParseCommandLine({words.begin() + 1, words.end()});
    EXPECT_TRUE(line.window);
    EXPECT_FALSE(line.console);
    EXPECT_EQ(line.dry_run, expected.dry_run);
    EXPECT_EQ(line.restore, expected.restore);
    EXPECT_EQ(line.history, expected.history);
  }
}

TEST(DesktopEntryTest, NamesTheWindowsClass) {
  EXPECT_EQ(ReadGroups(kEntry).at("Desktop Entry").at("StartupWMClass"), kWindowClass);
}

// Width and height from a PNG file's header.
std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto big_endian = [&](int at) {
    // The bytes are unsigned, so one of 0x80 or more is not sign-extended. A width of 256 is
    // stored as 0, 0, 1, 0, and 1 << 8 gives it back.
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  // A missing or short file fails the read and gives {0, 0}, which equals no size asked for. The
  // name is compared from the second byte, as a PNG's first is not a letter.
  if (!in || std::string(reinterpret_cast<char*>(header) + 1, 3) != "PNG") return {0, 0};
  return {big_endian(16), big_endian(20)};
}

TEST(DesktopEntryTest, TheIconComesAtEverySizeOfTheThemeAndAsSvg) {
  const std::string folder = std::string(KALIMO_SOURCE_DIR) + "/packaging/";
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    // 32 px is the window's own icon.
    const std::string path = size == 32 ? folder + "kalimo-update.png"
                                        : folder + "icons/kalimo-update-" +
                                              std::to_string(size) + ".png";
    EXPECT_EQ(PngSize(path), std::make_pair(size, size));
  }
  // A missing file leaves the text empty, so both searches below fail.
  std::ifstream svg(folder + "icons/kalimo-update.svg");
  const std::string text{std::istreambuf_iterator<char>(svg), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_NE(text.find("viewBox=\"0 0 32 32\""), std::string::npos);
}

}  // namespace
}  // namespace kalimo
