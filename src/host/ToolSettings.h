// The tool's own settings, kept in kalimo-update.ini (app/ProgramFiles finds
// it), section [Settings]: DatabasePassword and ApplicationTitle, read with the
// same reader as the host configuration file (IniFile.h). The tool only
// reads the file. The password is never printed or logged.
#pragma once

#include <string>

namespace kalimo {

struct ToolSettings {
  std::string database_password;
  std::string application_title;
};

inline constexpr const char* kToolSettingsFileName = "kalimo-update.ini";
inline constexpr const char* kDefaultApplicationTitle = "KalimoWare, mise à jour des données";

// Reads the settings file `path`; a missing file or key gives the empty
// password, a missing or empty title the default title. A file larger than
// any settings file raises std::runtime_error with the message naming it.
ToolSettings ReadToolSettings(const std::string& path);

}  // namespace kalimo
