// Putting back the copy the backup made ("<catalogue>.avant-34"): what the
// copy is (its date and the release it holds) and the copy of its bytes over
// the catalogue, in place, so that the file keeps its owner and rights.
#pragma once

#include <ctime>
#include <cstdint>
#include <optional>
#include <string>

namespace kalimo {

struct BackupCopy {
  std::string path;
  std::time_t made = 0;                        // the copy's modification time
  std::optional<std::int32_t> last_update;     // Systeme.LastUpdate in the copy (none: 0 or absent)
  std::uintmax_t size = 0;                     // bytes
};

// The newest copy of the catalogue, when one exists. Throws EngineError when
// it is not a sound database that opens with the password.
std::optional<BackupCopy> FindBackupCopy(const std::string& catalogue_path,
                                         const std::string& database_password, int release);

// Writes the copy's bytes over the catalogue and syncs them, after removing
// the journal files of the state being replaced. Throws std::system_error.
// The caller holds the run lock and knows the host program is not running.
void PutBackCopy(const BackupCopy& copy, const std::string& catalogue_path);

// "17/12/2026 à 06:15:02", local time.
std::string CopyDateText(std::time_t made);

}  // namespace kalimo
