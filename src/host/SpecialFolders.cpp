/*
 * Derives the configuration folders from environment variables, looks through them for a profile
 * file and tests what stands at a path. FindIniFile tries the user's folder, the shared one, then
 * the Windows directory, and stops at the first file that VisibleFileExists accepts. Both
 * visibility tests rest on VisibleEntryMode, whose stat follows symbolic links. ExistingShortPath
 * does not use it: hidden names pass there, and a missing entry throws instead of giving false.
 */
#include "host/SpecialFolders.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "host/HostError.h"
#include "host/IniFile.h"

namespace kalimo {
namespace {

// The size of the host's buffer for the Windows directory, NUL included.
constexpr std::size_t kWindowsDirectoryBuffer = 66;

// An empty folder stays empty: adding '/' would turn "unknown" into the root directory.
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
    // With "etc:/opt/xdg" the first entry is relative and skipped, start becomes 4 and "/opt/xdg"
    // is returned. The test is <= so that an empty last entry is still looked at, and refused;
    // start then passes the size and the loop ends.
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

// The kind of the entry at `path`, or nothing when it is missing or hidden
// (its name starts with '.').
std::optional<mode_t> VisibleEntryMode(const std::string& path) {
  // A NUL inside the path would end c_str() early, and stat would then test a shorter path than
  // the one given.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  // Only this view loses its trailing separators, so "/a/.b/" is judged by ".b". stat still gets
  // the whole path, which makes a '/' after an ordinary file fail.
  std::string_view name = path;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (!name.empty() && name.front() == '.') return std::nullopt;
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_mode;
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

std::optional<std::string> FindIniFile(const std::string& name, const Env& env) {
  std::string windows_directory = env.WindowsDirectory();
  // A directory that does not fit leaves the host's buffer of blanks untouched.
  if (windows_directory.size() >= kWindowsDirectoryBuffer) {
    // The longest directory kept has 65 bytes, the NUL taking the last place.
    windows_directory.assign(kWindowsDirectoryBuffer, ' ');
  }
  const std::string candidates[] = {
      GetAppDataFolder(env) + "Kalimoware/",
      GetCommonAppDataFolder(env) + "Kalimoware/",
      windows_directory + "/",
  };
  for (const std::string& folder : candidates) {
    if (VisibleFileExists(folder + name)) return folder + name;
  }
  return std::nullopt;
}

std::string ExistingShortPath(const std::string& path) {
  // The text returned is the one cut at the NUL, so it is the same path that stat tested.
  std::string result = CutAtNul(path);
  struct stat status;
  if (!result.empty() && ::stat(result.c_str(), &status) == 0) return result;
  throw HostError(kErrFileNotFound, "Fichier introuvable");
}

bool VisibleFileOrFolderExists(const std::string& path) {
  const std::optional<mode_t> mode = VisibleEntryMode(path);
  return mode && (S_ISREG(*mode) || S_ISDIR(*mode));
}

bool VisibleFileExists(const std::string& path) {
  const std::optional<mode_t> mode = VisibleEntryMode(path);
  return mode && S_ISREG(*mode);
}

}  // namespace kalimo
