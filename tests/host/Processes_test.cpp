/*
 * Starts real processes under chosen file names, command lines and comm names, and checks how many
 * of them CountRunningProcesses finds for a program name. RunningCopy and IdleProcess tie a child
 * process to an object's scope, so the scopes decide what is running at each check. The count
 * covers the whole machine, which is why the tests with fixed names depend on no other Kalimo.exe
 * running. The last test needs no process: it checks the matching of 8.3 short names as plain
 * text.
 */
#include "host/Processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"
#include "host/Env.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(CountRunningProcessesTest, CountsProcessesOfThatNameInAnyCase) {
  TempDir dir;
  // A Kalimo.exe already running on this machine would be added to every count below, so the test
  // stops here in that case.
  ASSERT_EQ(CountRunningProcesses("Kalimo.exe"), 0);
  {
    testing::RunningCopy lower((dir.path() / "a" / "Kalimo.exe").string());
    testing::RunningCopy upper((dir.path() / "b" / "KALIMO.EXE").string());
    // Holds the wanted name as its ending; the whole file name has to match, so it must not raise
    // the count for "Kalimo.exe".
    testing::RunningCopy longer((dir.path() / "c" / "MyKalimo.exe").string());
    EXPECT_EQ(CountRunningProcesses("Kalimo.exe"), 2);
    EXPECT_EQ(CountRunningProcesses("kalimo.EXE"), 2);
    EXPECT_EQ(CountRunningProcesses("MyKalimo.exe"), 1);
    EXPECT_EQ(CountRunningProcesses("alimo.exe"), 0);
    EXPECT_EQ(CountRunningProcesses(""), 0);
    // The program's Env counts the machine's processes the same way.
    EXPECT_EQ(Env::Default().CountRunningProcesses("kalimo.EXE"), 2);
  }
  // The copies ended with their scope, so the count is back to zero.
  EXPECT_EQ(CountRunningProcesses("Kalimo.exe"), 0);
  EXPECT_EQ(Env::Default().CountRunningProcesses("Kalimo.exe"), 0);
}

// The last part of the first command-line word decides, after a slash or a backslash. The file
// really executed is always Kalimo.exe here, yet "/opt/other/sleeper" as first word gives 0; only
// an empty first word lets the executable's own name count.
TEST(CountRunningProcessesTest, NameComesFromTheFirstWordElseTheExecutable) {
  TempDir dir;
  const struct {
    const char* what;
    std::optional<std::string> argv0;
    int expected;
  } cases[] = {
      {"its path", std::nullopt, 1},
      {"a bare name", "Kalimo.exe", 1},
      {"a path with backslashes", "C:\\Program Files\\Kalimo\\KALIMO.EXE", 1},
      {"another name in the first word", "/opt/other/sleeper", 0},
      {"a first word ending in the name", "/opt/MyKalimo.exe", 0},
      {"an empty first word: the exe link", "", 1},
  };
  for (const auto& c : cases) {
    // Lives for one pass of the loop, so a row never counts the process of the row before.
    testing::RunningCopy process((dir.path() / "Kalimo.exe").string(), c.argv0);
    EXPECT_EQ(CountRunningProcesses("Kalimo.exe"), c.expected) << c.what;
  }
}

TEST(CountRunningProcessesTest, AccentedNamesCompareUpperCased) {
  TempDir dir;
  // Names of this test's own, so that no other program can match them.
  const std::string stem = "Kalimoé-" + std::to_string(getpid());
  testing::RunningCopy lower((dir.path() / "a" / (stem + ".exe")).string());
  testing::RunningCopy upper((dir.path() / "b" / ("KALIMOÉ-" + std::to_string(getpid()) + ".EXE")).string());
  EXPECT_EQ(CountRunningProcesses(stem + ".exe"), 2);
  EXPECT_EQ(CountRunningProcesses("kalimoé-" + std::to_string(getpid()) + ".exe"), 2);
  // Case is ignored but accents are not: "é" matches "É", while a plain "e" matches neither.
  EXPECT_EQ(CountRunningProcesses("Kalimoe-" + std::to_string(getpid()) + ".exe"), 0);
}

// A copy of an idle program under `file`, started with `words` as its whole
// command line; `comm`, when given, is the name it gives itself, as Wine
// names its process after the Windows program it runs.
class IdleProcess {
 public:
  // The first of `words` becomes argv[0] and the rest the arguments, so `words` must not be empty.
  // The program file is copied before the process starts, because Copied also supplies the path to
  // run.
  IdleProcess(const fs::path& file, const std::vector<std::string>& words,
              const std::optional<std::string>& comm)
      : process_(Copied(file), {words.begin() + 1, words.end()},
                 {.argv0 = words.front(), .extra_environment = Naming(comm)}) {
    const std::string comm_file = "/proc/" + std::to_string(process_.Pid()) + "/comm";
    // Linux keeps at most 15 bytes of a comm name and ends the /proc file with a line feed, so
    // "wine64-preloader" is awaited as "wine64-preloade".
    const std::string wanted = comm.value_or(file.filename().string()).substr(0, 15) + "\n";
    // The child takes its final name only some time after it is started, and counting earlier
    // could see the wrong one. The wait is about two seconds at most; running out of time raises
    // no error here and leaves the verdict to the count that follows.
    for (int i = 0; i < 2000 && ReadAll(comm_file) != wanted; ++i) usleep(1000);
  }

 private:
  static std::string Copied(const fs::path& file) {
    fs::create_directories(file.parent_path());
    fs::copy_file(KALIMO_IDLE_PROGRAM, file, fs::copy_options::overwrite_existing);
    return file.string();
  }
  static std::map<std::string, std::string> Naming(const std::optional<std::string>& comm) {
    // Without the variable the program keeps the comm name the system derives from its file name,
    // which is what the constructor then waits for.
    if (!comm) return {};
    return {{"KALIMO_IDLE_COMM", *comm}};
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    // Reads up to the end of the stream, since /proc files report no useful size. A file that
    // cannot be opened gives empty text, so the waiting loop simply tries again.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  testing::BackgroundProcess process_;
};

// Under Wine the program may be named by a later argument or by comm alone, while elsewhere only
// the first word counts. Thus "wine start /unix /srv/kalimo/Kalimo.exe" gives 1 but
// "/usr/bin/editor /srv/Kalimo.exe" gives 0. The first word may also be quoted, carry its
// arguments with it, or be an 8.3 short name.
TEST(CountRunningProcessesTest, HostUnderWineIsSeenInEveryForm) {
  TempDir dir;
  const struct {
    const char* what;
    const char* file;  // the program file started
    std::vector<std::string> words;
    std::optional<std::string> comm;
    int expected;
  } cases[] = {
      {"the preloader with the Windows path", "wine64-preloader",
       {"/usr/lib/wine/wine64-preloader", "C:\\Program Files\\Kalimo\\Kalimo.exe"},
       "Kalimo.exe", 1},
      {"the preloader, its comm alone", "wine64-preloader",
       {"wine64-preloader"}, "Kalimo.exe", 1},
      {"wine and a later argument", "wine", {"wine", "C:\\Kalimo\\KALIMO.EXE"}, "wine", 1},
      {"wine, options, then the program", "wine",
       {"/usr/bin/wine", "start", "/unix", "/srv/kalimo/Kalimo.exe"}, "wine", 1},
      {"wine running another program", "wine", {"wine", "C:\\Tools\\notepad.exe", "Kalimo.txt"},
       "notepad.exe", 0},
      {"a quoted path", "Kalimo.exe", {"\"C:\\Program Files\\Kalimo\\Kalimo.exe\"", "/x"},
       std::nullopt, 1},
      {"a path and its arguments in one word", "Kalimo.exe",
       {"C:\\Program Files\\Kalimo\\Kalimo.exe /nologo -x"}, std::nullopt, 1},
      {"an 8.3 short name", "KALIMO~1.EXE", {"C:\\PROGRA~1\\KALIMO~1\\KALIMO~1.EXE"},
       std::nullopt, 1},
      {"an 8.3 short name under wine", "wine64-preloader",
       {"wine64-preloader", "C:\\PROGRA~1\\KALIMO\\KALIMO~2.EXE"}, "KALIMO~2.EXE", 1},
      // The ordinary rule holds outside Wine: a comm name alone does not count.
      {"another program whose comm is the host's", "other", {"/opt/other"}, "Kalimo.exe", 0},
      {"a later argument of an ordinary program", "editor", {"/usr/bin/editor", "/srv/Kalimo.exe"},
       std::nullopt, 0},
      {"a quoted other program", "other", {"\"C:\\Kalimo.exe\\other.exe\"", "Kalimo.exe"},
       std::nullopt, 0},
  };
  for (const auto& c : cases) {
    // The label serves as a folder name, which gives each row its own copy of the program.
    IdleProcess process(dir.path() / c.what / c.file, c.words, c.comm);
    EXPECT_EQ(CountRunningProcesses("Kalimo.exe"), c.expected) << c.what;
  }
}

// The part before the tilde must begin the long name, with blanks dropped, so "MYKALI~1.EXE" fits
// "My Kalimo.exe". That part, the tilde and the digits together take at most eight characters:
// "kalim~12" has eight and matches, "KALIMO~12" has nine and does not. At least one digit is
// needed after the tilde, and the extension must match whole.
TEST(IsShortNameOfTest, TellsTheShortFormsOfAName) {
  const struct {
    const char* candidate;
    const char* name;
    bool expected;
  } cases[] = {
      {"KALIMO~1.EXE", "Kalimo.exe", true},   {"kalim~12.exe", "Kalimo.exe", true},
      {"KALIM~1.EXE", "Kalimo.exe", true},    {"KALIMO~1.EX", "Kalimo.exe", false},
      {"KALIMO~1.COM", "Kalimo.exe", false},  {"KALIMO~X.EXE", "Kalimo.exe", false},
      {"KALIMO~.EXE", "Kalimo.exe", false},   {"KALIMOW~1.EXE", "Kalimo.exe", false}, {"KALIMO~12.EXE", "Kalimo.exe", false},
      {"~1.EXE", "Kalimo.exe", false},        {"KALIMO.EXE", "Kalimo.exe", false},
      {"MYKALI~1.EXE", "My Kalimo.exe", true}, {"PROGRA~1", "Program Files", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsShortNameOf(c.candidate, c.name), c.expected) << c.candidate << " " << c.name;
  }
}

}  // namespace
}  // namespace kalimo
