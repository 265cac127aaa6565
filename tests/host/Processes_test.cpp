#include "host/Processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChildProcess.h"
#include "TempDir.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(CountRunningProcessesTest, CountsProcessesOfThatNameInAnyCase) {
  TempDir dir;
  ASSERT_EQ(CountRunningProcesses("Kalimo.exe"), 0);
  {
    testing::RunningCopy lower((dir.path() / "a" / "Kalimo.exe").string());
    testing::RunningCopy upper((dir.path() / "b" / "KALIMO.EXE").string());
    testing::RunningCopy longer((dir.path() / "c" / "MyKalimo.exe").string());
    EXPECT_EQ(CountRunningProcesses("Kalimo.exe"), 2);
    EXPECT_EQ(CountRunningProcesses("kalimo.EXE"), 2);
    EXPECT_EQ(CountRunningProcesses("MyKalimo.exe"), 1);
    EXPECT_EQ(CountRunningProcesses("alimo.exe"), 0);
    EXPECT_EQ(CountRunningProcesses(""), 0);
  }
  EXPECT_EQ(CountRunningProcesses("Kalimo.exe"), 0);
}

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
  EXPECT_EQ(CountRunningProcesses("Kalimoe-" + std::to_string(getpid()) + ".exe"), 0);
}

}  // namespace
}  // namespace kalimo
