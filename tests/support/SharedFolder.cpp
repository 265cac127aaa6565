#include "SharedFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace kalimo::testing {
namespace {

namespace fs = std::filesystem;

// The modification time of this test program: a new build, a new name.
std::string BuildOfThisProgram(const fs::path& program) {
  struct stat status {};
  if (stat(program.c_str(), &status) != 0) throw std::runtime_error("cannot read " + program.string());
  return std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// Folders of earlier builds of the same name, made or half made, which no
// process of this build reads.
void RemoveEarlierBuilds(const fs::path& root, const std::string& prefix, const fs::path& kept) {
  std::error_code error;
  for (fs::directory_iterator it(root, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry.starts_with(prefix) && !entry.starts_with(kept.filename().string())) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

}  // namespace

fs::path SharedFolder(const std::string& name, const std::function<void(const fs::path&)>& make) {
  const fs::path program = fs::read_symlink("/proc/self/exe");
  const fs::path root = program.parent_path() / (program.filename().string() + ".shared");
  const fs::path folder = root / (name + "-" + BuildOfThisProgram(program));
  if (fs::is_directory(folder)) return folder;
  // Made aside, then renamed whole: another process sees it complete or not at all.
  const fs::path making = folder.string() + ".making-" + std::to_string(getpid());
  fs::remove_all(making);
  fs::create_directories(making);
  make(making);
  std::error_code error;
  fs::rename(making, folder, error);
  if (error) {
    // Another process was first: its folder holds the same.
    fs::remove_all(making);
    if (!fs::is_directory(folder)) throw fs::filesystem_error("cannot share", making, folder, error);
    return folder;
  }
  RemoveEarlierBuilds(root, name + "-", folder);
  return folder;
}

}  // namespace kalimo::testing
