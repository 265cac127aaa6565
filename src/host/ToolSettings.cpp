#include "host/ToolSettings.h"

#include <stdexcept>

#include "host/IniFile.h"

namespace kalimo {
namespace {

// A whole number from 1 to 99, blanks around it allowed; otherwise `fallback`.
int CopiesKept(const std::string& text, int fallback) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return fallback;
  const std::size_t last = text.find_last_not_of(" \t");
  const std::string digits = text.substr(first, last - first + 1);
  if (digits.empty() || digits.size() > 2 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return fallback;
  }
  const int value = std::stoi(digits);
  return value >= 1 ? value : fallback;
}

}  // namespace

ToolSettings ReadToolSettings(const std::string& path) {
  if (IsOversizedIniFile(path)) throw std::runtime_error(OversizedIniFileText(path));
  ToolSettings settings;
  settings.database_password = ReadIniValue(path, "Settings", "DatabasePassword");
  settings.application_title = ReadIniValue(path, "Settings", "ApplicationTitle");
  if (settings.application_title.empty()) settings.application_title = kDefaultApplicationTitle;
  settings.backup = ReadIniValue(path, "Settings", "Backup") != "0";
  settings.backup_copies = CopiesKept(ReadIniValue(path, "Settings", "BackupCopies"),
                                      settings.backup_copies);
  return settings;
}

}  // namespace kalimo
