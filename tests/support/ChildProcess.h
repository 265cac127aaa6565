// Real processes for the tests: a program run to its end with its output
// captured, and a program kept running in the background for the life of an
// object (the host program the update must refuse to run beside).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalimo::testing {

struct ProcessResult {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Where a program run to its end writes its standard output.
enum class StandardOutput {
  kFile,        // captured in ProcessResult::out
  kClosedPipe,  // a pipe whose reader has gone: every write fails with EPIPE (or SIGPIPE)
  kFullDisk,    // /dev/full: every write fails with ENOSPC
};

// Runs `program` with `arguments` in an environment made only of
// `environment`, feeding it `input` on its standard input, and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& input = "",
                         StandardOutput output = StandardOutput::kFile);

// This test program's own environment, to pass on with changes.
std::map<std::string, std::string> CurrentEnvironment();

struct BackgroundOptions {
  std::optional<std::string> argv0 = {};  // the first command-line word; the program's path if unset
  std::map<std::string, std::string> extra_environment = {};  // added to this program's environment
  std::optional<std::string> error_file = {};  // where its standard error goes; inherited if unset
};

// Starts `program` with `arguments` and returns once /proc shows its command
// line; the destructor kills it, if it still runs, and waits for it.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const BackgroundOptions& options = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The exit status (-1 when it did not exit normally) once the program has
  // ended within `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A stand-in for a running host program: a copy of /bin/sleep written to
// `executable` (folders made as needed) and kept running for the life of the
// object. Tests that start one run alone (KALIMO_BESIDE_THE_HOST in
// tests/CMakeLists.txt).
class RunningCopy {
 public:
  explicit RunningCopy(const std::string& executable,
                       const std::optional<std::string>& argv0 = std::nullopt);

 private:
  static std::string Written(const std::string& executable);
  BackgroundProcess process_;
};

}  // namespace kalimo::testing
