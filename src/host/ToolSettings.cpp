#include "host/ToolSettings.h"

#include <stdexcept>

#include "host/IniFile.h"

namespace kalimo {

ToolSettings ReadToolSettings(const std::string& path) {
  if (IsOversizedIniFile(path)) throw std::runtime_error(OversizedIniFileText(path));
  ToolSettings settings;
  settings.database_password = ReadIniValue(path, "Settings", "DatabasePassword");
  settings.application_title = ReadIniValue(path, "Settings", "ApplicationTitle");
  if (settings.application_title.empty()) settings.application_title = kDefaultApplicationTitle;
  settings.backup = ReadIniValue(path, "Settings", "Backup") != "0";
  return settings;
}

}  // namespace kalimo
