/*
 * Fills a ToolSettings from the [Settings] section, one profile lookup per key, and words the
 * notice for a BackupCopies value that cannot be used. Such a value does not stop the reading: it
 * is stored for the caller beside the default count.
 */
#include "host/ToolSettings.h"

#include <optional>
#include <stdexcept>

#include "host/IniFile.h"

namespace kalimo {
namespace {

// A whole number from 1 to 99, blanks around it allowed.
std::optional<int> CopiesKept(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(" \t");
  const std::string digits = text.substr(first, last - first + 1);
  // The two-digit limit also keeps std::stoi within range. "07" gives 7, while "007", "+5" and
  // "2.5" are refused.
  if (digits.empty() || digits.size() > 2 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int value = std::stoi(digits);
  if (value < 1) return std::nullopt;
  return value;
}

}  // namespace

ToolSettings ReadToolSettings(const std::string& path) {
  // This test has to come first: ReadIniValue treats an oversized file as missing, so the defaults
  // would be used without a word.
  if (IsOversizedIniFile(path)) throw std::runtime_error(OversizedIniFileText(path));
  ToolSettings settings;
  settings.database_password = ReadIniValue(path, "Settings", "DatabasePassword");
  settings.application_title = ReadIniValue(path, "Settings", "ApplicationTitle");
  if (settings.application_title.empty()) settings.application_title = kDefaultApplicationTitle;
  // Only the exact text "0" turns the backup off; a missing key, "00" or "no" leaves it on.
  settings.backup = ReadIniValue(path, "Settings", "Backup") != "0";
  const std::string copies = ReadIniValue(path, "Settings", "BackupCopies");
  // A missing or blank value is no mistake: the default count stays and nothing is reported.
  if (copies.find_first_not_of(" \t") != std::string::npos) {
    if (const std::optional<int> kept = CopiesKept(copies)) {
      settings.backup_copies = *kept;
    } else {
      settings.backup_copies_not_understood = copies;
    }
  }
  return settings;
}

std::string BackupCopiesNotUnderstoodText(const std::string& value) {
  return "La valeur « " + value + " » de BackupCopies (" + kToolSettingsFileName +
         ") n'est pas comprise : un nombre entier de 1 à 99 est attendu. Aucune copie n'est "
         "supprimée pour en garder un nombre ; corrigez la valeur.";
}

}  // namespace kalimo
