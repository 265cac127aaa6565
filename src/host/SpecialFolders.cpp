#include "host/SpecialFolders.h"

#include <sys/stat.h>

#include "host/HostError.h"
#include "host/IniFile.h"
#include "ui/Ui.h"

namespace kalimo {
namespace {

// The size of the host's buffer for the Windows directory, NUL included.
constexpr std::size_t kWindowsDirectoryBuffer = 66;

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The base-directory rules ignore relative and empty paths.
bool IsUsableFolder(const std::string& folder) { return !folder.empty() && folder.front() == '/'; }

std::string UserConfigFolder(const Env& env) {
  if (auto config = env.GetVariable("XDG_CONFIG_HOME"); config && IsUsableFolder(*config)) {
    return *config;
  }
  if (auto home = env.GetVariable("HOME"); home && IsUsableFolder(*home)) {
    return WithTrailingSeparator(*home) + ".config";
  }
  return {};
}

std::string SharedConfigFolder(const Env& env) {
  if (auto dirs = env.GetVariable("XDG_CONFIG_DIRS")) {
    std::size_t start = 0;
    while (start <= dirs->size()) {
      std::size_t end = dirs->find(':', start);
      if (end == std::string::npos) end = dirs->size();
      std::string folder = dirs->substr(start, end - start);
      if (IsUsableFolder(folder)) return folder;
      start = end + 1;
    }
  }
  return "/etc/xdg";
}

}  // namespace

std::string GetSpecialFolder(int csidl, const Env& env) {
  switch (csidl) {
    case kCsidlAppData:
      return WithTrailingSeparator(UserConfigFolder(env));
    case kCsidlCommonAppData:
      return WithTrailingSeparator(SharedConfigFolder(env));
    default:
      return {};
  }
}

std::string GetAppDataFolder(const Env& env) { return GetSpecialFolder(kCsidlAppData, env); }

std::string GetCommonAppDataFolder(const Env& env) {
  return GetSpecialFolder(kCsidlCommonAppData, env);
}

std::string FindIniFile(Ui& ui, const std::string& name, const Env& env) {
  std::string windows_directory = env.WindowsDirectory();
  // A directory that does not fit leaves the host's buffer of blanks untouched.
  if (windows_directory.size() >= kWindowsDirectoryBuffer) {
    windows_directory.assign(kWindowsDirectoryBuffer, ' ');
  }
  const std::string candidates[] = {
      GetAppDataFolder(env) + "Kalimoware/",
      GetCommonAppDataFolder(env) + "Kalimoware/",
      windows_directory + "/",
  };
  for (const std::string& folder : candidates) {
    if (FileExists(folder + name)) return folder + name;
  }
  ui.Beep();
  ui.ShowMessage("Impossible de trouver le fichier '" + name);
  return {};
}

std::string GetShortPath(Ui& ui, const std::string& path) {
  std::string result = CutAtNul(path);
  struct stat status;
  if (!result.empty() && ::stat(result.c_str(), &status) == 0) return result;
  ui.ShowMessage("Impossible de trouver le fichier : " + path);
  throw HostError(kErrFileNotFound, "Fichier introuvable");
}

bool FileExists(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  std::string_view name = path;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (!name.empty() && name.front() == '.') return false;
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return false;
  return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

}  // namespace kalimo
