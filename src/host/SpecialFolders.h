// Special folders, the search of the host configuration file and short paths.
//
// On Linux the user's application data is $XDG_CONFIG_HOME (else
// $HOME/.config), the shared one the first folder of $XDG_CONFIG_DIRS (else
// /etc/xdg), and Env::WindowsDirectory() stands in for the Windows directory.
// Paths keep the doubled separator the search makes ("…/Kalimoware//Kalimo.ini");
// the system reads it as one.
#pragma once

#include <optional>
#include <string>

#include "host/Env.h"

namespace kalimo {

inline constexpr int kCsidlAppData = 26;
inline constexpr int kCsidlCommonAppData = 35;

// The folder's path ending in one '/', or the empty text when unknown (an
// unknown number, or the variables that would name it unset).
std::string GetSpecialFolder(int csidl, const Env& env = Env::Default());
std::string GetAppDataFolder(const Env& env = Env::Default());
std::string GetCommonAppDataFolder(const Env& env = Env::Default());

// The full path of the first candidate that is an existing ordinary file among
// GetAppDataFolder() + "Kalimoware/" + name, GetCommonAppDataFolder() +
// "Kalimoware/" + name and the Windows directory + "/" + name; nothing when
// none is. `name` begins with '/'. A Windows directory of 66 characters or
// more does not fit the host's buffer and is never searched.
std::optional<std::string> FindIniFile(const std::string& name, const Env& env = Env::Default());

// The short form of an existing path: the path itself here, since there are
// no short names. Throws HostError 53 when nothing exists at `path`.
std::string ExistingShortPath(const std::string& path);

// True when an ordinary file or folder of that name exists and is not hidden
// (its name does not start with '.'). A trailing '/' is allowed on a folder.
bool VisibleFileOrFolderExists(const std::string& path);

// True when an ordinary file (not a folder) of that name exists and is not
// hidden: the test of the configuration file and the catalogue database.
// Any thread may call it (the input checks' second thread does).
bool VisibleFileExists(const std::string& path);

}  // namespace kalimo
