/*
 * Finds the program's folder by following the link Linux keeps to the running executable, whatever
 * the current directory is.
 */
#include "host/ExecutableDirectory.h"

#include <filesystem>
#include <system_error>

namespace kalimo {

std::string ExecutableDirectory() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::system_error(error, "cannot find the program's own folder");
  return executable.parent_path().string();
}

}  // namespace kalimo
