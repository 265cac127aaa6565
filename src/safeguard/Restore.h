// The way back: the copies of the catalogue the backup made (each with its
// record, CopyRecord.h), and putting one back.
//
// A copy is put back through SQLite, as its own shell's restore does: the
// copy opened read-only, written into the catalogue's own connection with the
// online backup, in one write transaction. SQLite's locks, its journal and
// its rollback of a hot journal apply, so a restore cut short at any point
// leaves the catalogue as it was, and a catalogue that another program is
// using is refused after the engine's busy wait.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalimo {

class Database;

struct BackupCopy {
  std::string path;
  std::time_t made = 0;                     // when the copy was made (its record)
  std::optional<std::int32_t> last_update;  // the release the catalogue held (none: 0 or absent)
  std::uintmax_t size = 0;
  // Taken before the first run toward the release, of a catalogue below it.
  bool original = false;
};

// The copies of the catalogue that the tool made and recorded, newest first.
// A file without a record, or whose record names another catalogue, is not one.
std::vector<BackupCopy> ListBackupCopies(const std::string& catalogue_path);

// The copy put back by default: the newest original, else the newest copy.
// `copies` must not be empty.
std::size_t DefaultCopyChoice(const std::vector<BackupCopy>& copies);

// A copy that must not be put back; what() says why, in French.
class CopyRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The copy opened for the restore (read-only, the only place a copy is
// opened), after checking it is what its record says: an ordinary file (no
// symlink), of the catalogue at `catalogue_path`, of the recorded size and
// checksum, not the release database at `release_path`, a sound database
// that opens with the password and holds the catalogue's tables. Throws
// CopyRefused naming why; nothing is written anywhere.
Database OpenCopyToPutBack(const BackupCopy& copy, const std::string& catalogue_path,
                           const std::string& release_path, const std::string& database_password);

// The bytes the disk of the catalogue must have free to put back a copy of
// `copy_size` bytes over it: its journal and any growth.
std::uintmax_t RestoreRoomNeeded(std::uintmax_t catalogue_size, std::uintmax_t copy_size);

// The folder whose disk takes the catalogue's journal: the real file's.
std::string CatalogueFolder(const std::string& catalogue_path);

// Writes `copy` into the catalogue's own connection in one transaction.
// `go_on(pages copied, pages in all)` is asked between steps; false abandons
// the restore (rolled back) and returns false. Throws EngineError (3260 when
// another program keeps the catalogue locked past the busy wait; the
// catalogue is then as it was). The caller holds the run lock.
bool PutBackCopy(Database& copy, const std::string& catalogue_path,
                 const std::string& database_password,
                 const std::function<bool(int copied, int total)>& go_on);

// "17/12/2026 à 06:15:02", local time.
std::string CopyDateText(std::time_t made);

}  // namespace kalimo
