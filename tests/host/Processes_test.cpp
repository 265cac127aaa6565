#include "host/Processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempDir.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy of /bin/sleep started under another name, killed and reaped when
// the object goes.
class RunningProcess {
 public:
  // `argv0` is the first word of its command line; by default its path.
  RunningProcess(const fs::path& executable, std::optional<std::string> argv0 = std::nullopt) {
    fs::create_directories(executable.parent_path());
    fs::copy_file("/bin/sleep", executable, fs::copy_options::overwrite_existing);
    std::string path = executable.string();
    std::string first = argv0.value_or(path);
    std::string seconds = "60";
    char* argv[] = {first.data(), seconds.data(), nullptr};
    char* envp[] = {nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp) != 0) {
      pid_ = -1;
      return;
    }
    // The spawn returns while the new program may still be laying out its
    // command line; wait until /proc shows it.
    const fs::path cmdline = "/proc/" + std::to_string(pid_) + "/cmdline";
    for (int i = 0; i < 2000 && ReadAll(cmdline).empty(); ++i) usleep(1000);
  }
  ~RunningProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

TEST(CountRunningProcessesTest, CountsProcessesOfThatNameInAnyCase) {
  TempDir dir;
  ASSERT_EQ(CountRunningProcesses("Kalimo.exe"), 0);
  {
    RunningProcess lower(dir.path() / "a" / "Kalimo.exe");
    RunningProcess upper(dir.path() / "b" / "KALIMO.EXE");
    RunningProcess longer(dir.path() / "c" / "MyKalimo.exe");
    ASSERT_TRUE(lower.Started() && upper.Started() && longer.Started());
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
    RunningProcess process(dir.path() / "Kalimo.exe", c.argv0);
    ASSERT_TRUE(process.Started()) << c.what;
    EXPECT_EQ(CountRunningProcesses("Kalimo.exe"), c.expected) << c.what;
  }
}

TEST(CountRunningProcessesTest, AccentedNamesCompareUpperCased) {
  TempDir dir;
  // Names of this test's own, so that no other program can match them.
  const std::string stem = "Kalimoé-" + std::to_string(getpid());
  RunningProcess lower(dir.path() / "a" / (stem + ".exe"));
  RunningProcess upper(dir.path() / "b" / ("KALIMOÉ-" + std::to_string(getpid()) + ".EXE"));
  ASSERT_TRUE(lower.Started() && upper.Started());
  EXPECT_EQ(CountRunningProcesses(stem + ".exe"), 2);
  EXPECT_EQ(CountRunningProcesses("kalimoé-" + std::to_string(getpid()) + ".exe"), 2);
  EXPECT_EQ(CountRunningProcesses("Kalimoe-" + std::to_string(getpid()) + ".exe"), 0);
}

}  // namespace
}  // namespace kalimo
