/*
 * Starts real programs with posix_spawn, either run to their end with the error stream, and
 * usually the output, captured in temporary files, or left running behind an object that owns the
 * process id. Both routes flatten an environment map into NAME=value words and go through one
 * spawning helper, which builds the null-ended pointer arrays the call needs. Redirections are
 * gathered before the spawn and destroyed after it, whether it worked or threw. A background
 * process is reaped once, by a wait or by the destructor, and the stored status tells the two
 * apart.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "TempDir.h"

namespace kalimo::testing {
namespace {

// argv or envp for posix_spawn: pointers into `words`, ended by a null.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  // The pointers lead into the strings of `words` itself, so that vector must outlive the result
  // and stay unchanged while it is in use.
  for (std::string& word : words) out.push_back(word.data());
  out.push_back(nullptr);
  return out;
}

// A file that does not open gives an empty string; both the capture of output and the polling of
// /proc below count on that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `program` is a path, not looked up in PATH. `environment` is taken by value because posix_spawn
// wants writable pointers, which this copy keeps alive during the call.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            std::vector<std::string> environment, const posix_spawn_file_actions_t* actions,
            const std::optional<std::string>& argv0 = std::nullopt) {
  std::vector<std::string> argv{argv0.value_or(program)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv_pointers = Pointers(argv);
  std::vector<char*> env_pointers = Pointers(environment);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), actions, nullptr, argv_pointers.data(),
                  env_pointers.data()) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  return pid;
}

std::vector<std::string> EnvironmentWords(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> words;
  for (const auto& [name, value] : environment) words.push_back(name + "=" + value);
  return words;
}

// An exit with code 3 gives 3; an end by SIGKILL has no exit code and gives -1.
int ExitStatus(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

}  // namespace

std::map<std::string, std::string> CurrentEnvironment() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string word = *entry;
    // Only the first '=' splits, so A=b=c gives the name A and the value b=c. A word without '='
    // is dropped.
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) environment[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return environment;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& input, StandardOutput output) {
  TempDir dir;
  const std::string in_path = dir.File("stdin");
  const std::string out_path = dir.File("stdout");
  const std::string err_path = dir.File("stderr");
  // The input lies complete in a file before the start, so nobody has to feed a pipe while the
  // program runs.
  WriteTextFile(in_path, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  // -1 means that no pipe was made; the closes after the spawn test for it.
  int pipe_ends[2] = {-1, -1};
  switch (output) {
    case StandardOutput::kFile:
      posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case StandardOutput::kClosedPipe:
      // The reading end is gone before the program starts: every write fails.
      if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      close(pipe_ends[0]);
      // The copy on descriptor 1 does not inherit close-on-exec, so it is the one end of the pipe
      // that the new program keeps.
      posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
      break;
    case StandardOutput::kFullDisk:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  try {
    pid = Spawn(program, arguments, EnvironmentWords(environment), &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_ends[1] >= 0) close(pipe_ends[1]);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);

  int wait_status = 0;
  // A signal handled here can interrupt the wait before the program has ended; EINTR only means to
  // wait again.
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  ProcessResult result;
  result.status = ExitStatus(wait_status);
  // Only kFile creates this file; with the other two kinds `out` stays empty.
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const BackgroundOptions& options) {
  std::map<std::string, std::string> environment = CurrentEnvironment();
  // An extra variable replaces an inherited one of the same name.
  for (const auto& [name, value] : options.extra_environment) environment[name] = value;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.error_file) {
    posix_spawn_file_actions_addopen(&actions, 2, options.error_file->c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  try {
    pid_ = Spawn(program, arguments, EnvironmentWords(environment), &actions, options.argv0);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The spawn returns while the new program may still be laying out its
  // command line; a process count made now could miss it.
  const std::string cmdline = "/proc/" + std::to_string(pid_) + "/cmdline";
  // Polls about once a millisecond, up to 2000 times, so after some two seconds it goes on even if
  // the command line is still empty.
  for (int i = 0; i < 2000 && ReadFile(cmdline).empty(); ++i) usleep(1000);
}

BackgroundProcess::~BackgroundProcess() {
  // Once Wait has reaped the process, the system may give its id to another one, which must not be
  // killed.
  if (status_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  // Without this wait the killed process would stay behind as a zombie.
  waitpid(pid_, &status, 0);
}

std::optional<int> BackgroundProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The process is looked at before the clock, so a timeout of zero still gets one look. Once the
  // status is known, later calls return it at once.
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = ExitStatus(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

// Written runs while the arguments are evaluated, so the copy exists before it is started. The
// argument makes it sleep 60 seconds, after which it ends by itself.
RunningCopy::RunningCopy(const std::string& executable, const std::optional<std::string>& argv0)
    : process_(Written(executable), {"60"}, {.argv0 = argv0}) {}

std::string RunningCopy::Written(const std::string& executable) {
  const std::filesystem::path path(executable);
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file("/bin/sleep", path,
                             std::filesystem::copy_options::overwrite_existing);
  return executable;
}

}  // namespace kalimo::testing
