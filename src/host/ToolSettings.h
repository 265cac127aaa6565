// The tool's own settings, kept in kalimo-update.ini (app/ProgramFiles finds
// it), section [Settings]: DatabasePassword, ApplicationTitle, Backup and BackupCopies, read with the
// same reader as the host configuration file (IniFile.h). The tool only
// reads the file. The password is never printed or logged.
#pragma once

#include <optional>
#include <string>

namespace kalimo {

struct ToolSettings {
  std::string database_password;
  std::string application_title;
  // Backup=0 turns off the copy of the catalogue made before each run.
  bool backup = true;
  // BackupCopies=N keeps the N newest copies (1 to 99), the new one included;
  // the original is kept besides.
  int backup_copies = 3;
  // The value of BackupCopies when it is there and not a whole number from 1
  // to 99: the run then deletes no copy to keep a count, and says why.
  std::optional<std::string> backup_copies_not_understood = std::nullopt;
};

inline constexpr const char* kToolSettingsFileName = "kalimo-update.ini";
inline constexpr const char* kDefaultApplicationTitle = "KalimoWare, mise à jour des données";

// Reads the settings file `path`; a missing file or key gives the empty
// password, a missing or empty title the default title. A file larger than
// any settings file raises std::runtime_error with the message naming it.
ToolSettings ReadToolSettings(const std::string& path);

// The notice that BackupCopies holds `value`, not understood.
std::string BackupCopiesNotUnderstoodText(const std::string& value);

}  // namespace kalimo
