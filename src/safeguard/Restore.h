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

#include "catalogue/Database.h"
#include "safeguard/BackupCopies.h"

namespace kalimo {

// A copy that must not be put back; what() says why, in French.
class CopyRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called after each block of the copy is read (its offset past the block);
// tests slow the read there.
using CopyReadHook = std::function<void(std::uintmax_t read)>;

// The copy as the restore reads it. Opens the copy once (no symlink, an
// ordinary file, a read lock held while it is read) and reads it into a
// private file in the catalogue's folder while taking its checksum; then checks what was read against its record (size,
// checksum, header), that it is not the release database at `release_path`,
// and that the private file is a sound database that opens with the password
// and holds the catalogue's tables. The record may name another path (the
// installation moved): it is shown, not refused. Throws CopyRefused naming
// why. The private file is opened by SQLite, then unlinked: what is put back
// is what was checked, whatever happens to the copy's name or bytes after.
Database OpenCopyToPutBack(const BackupCopy& copy, const std::string& catalogue_path,
                           const std::string& release_path, const std::string& database_password,
                           const CopyReadHook& after_block = {});

// The bytes the disk of the catalogue must have free to put back a copy of
// `copy_size` bytes over it: the private file it is read into, the journal
// and any growth.
std::uintmax_t RestoreRoomNeeded(std::uintmax_t catalogue_size, std::uintmax_t copy_size);

// The folder whose disk takes the catalogue's journal: the real file's.
std::string CatalogueFolder(const std::string& catalogue_path);

// Writes `copy` into the catalogue's own connection in one transaction.
// `go_on(pages copied, pages in all)` is asked between steps; false abandons
// the restore (rolled back) and returns false. Throws EngineError (3260 when
// another program keeps the catalogue locked past the busy wait; the
// catalogue is then as it was). The caller holds the run lock. A catalogue
// in WAL mode is written in rollback-journal mode (the online backup cannot
// change a WAL database's page size) and left in WAL mode again.
bool PutBackCopy(Database& copy, const std::string& catalogue_path,
                 const std::string& database_password,
                 const std::function<bool(int copied, int total)>& go_on);

// "17/12/2026 à 06:15:02", local time.
std::string CopyDateText(std::time_t made);

}  // namespace kalimo
