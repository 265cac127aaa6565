// The tool's own settings, kept in kalimo-update.ini beside the program,
// section [Settings]: DatabasePassword and ApplicationTitle. The password is
// never printed or logged.
#pragma once

#include <string>

namespace kalimo {

struct ToolSettings {
  std::string database_password;
  std::string application_title;
};

inline constexpr const char* kDefaultApplicationTitle = "KalimoWare, mise à jour des données";

// Reads the settings file in `directory`; a missing file or key gives the
// empty password and the default title.
ToolSettings ReadToolSettings(const std::string& directory);

// The folder of the running executable, without a trailing '/'.
std::string ExecutableDirectory();

}  // namespace kalimo
