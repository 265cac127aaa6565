// Special folders and the search of the host configuration file.
#pragma once

#include <string>

#include "host/Env.h"

namespace kalimo {

class Ui;

inline constexpr int kCsidlAppData = 26;
inline constexpr int kCsidlCommonAppData = 35;

// The folder's path ending in one '/', or the empty text when unknown.
std::string GetSpecialFolder(int csidl, const Env& env = Env::Default());
std::string GetAppDataFolder(const Env& env = Env::Default());
std::string GetCommonAppDataFolder(const Env& env = Env::Default());

// The full path of the first existing candidate among the three folders, or
// the empty text after the beep and the message. `name` begins with '/'.
std::string FindIniFile(Ui& ui, const std::string& name, const Env& env = Env::Default());

// The short form of an existing path (the path itself here). On failure shows
// the message and throws HostError 53.
std::string GetShortPath(Ui& ui, const std::string& path);

// True when an ordinary file or folder of that name exists and is not hidden.
bool FileExists(const std::string& path);

}  // namespace kalimo
