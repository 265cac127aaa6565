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

#include "TempDir.h"

namespace kalimo::testing {
namespace {

// argv or envp for posix_spawn: pointers into `words`, ended by a null.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& word : words) out.push_back(word.data());
  out.push_back(nullptr);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& input) {
  TempDir dir;
  const std::string in_path = dir.File("stdin");
  const std::string out_path = dir.File("stdout");
  const std::string err_path = dir.File("stderr");
  WriteTextFile(in_path, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> env;
  for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
  pid_t pid = -1;
  try {
    pid = Spawn(program, arguments, env, &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);

  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  ProcessResult result;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::optional<std::string>& argv0)
    : pid_(Spawn(program, arguments, {}, nullptr, argv0)) {
  // The spawn returns while the new program may still be laying out its
  // command line; a process count made now could miss it.
  const std::string cmdline = "/proc/" + std::to_string(pid_) + "/cmdline";
  for (int i = 0; i < 2000 && ReadFile(cmdline).empty(); ++i) usleep(1000);
}

BackgroundProcess::~BackgroundProcess() {
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
}

RunningCopy::RunningCopy(const std::string& executable, const std::optional<std::string>& argv0)
    : process_(Written(executable), {"60"}, argv0) {}

std::string RunningCopy::Written(const std::string& executable) {
  const std::filesystem::path path(executable);
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file("/bin/sleep", path,
                             std::filesystem::copy_options::overwrite_existing);
  return executable;
}

}  // namespace kalimo::testing
