#include "host/ToolSettings.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "host/IniFile.h"

namespace kalimo {

ToolSettings ReadToolSettings(const std::string& path) {
  ToolSettings settings;
  settings.database_password = ReadIniValue(path, "Settings", "DatabasePassword");
  settings.application_title = ReadIniValue(path, "Settings", "ApplicationTitle");
  if (settings.application_title.empty()) settings.application_title = kDefaultApplicationTitle;
  return settings;
}

std::string ExecutableDirectory() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::system_error(error, "cannot find the program's own folder");
  return executable.parent_path().string();
}

}  // namespace kalimo
