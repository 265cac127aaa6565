// The copies of a catalogue as its folder holds them: every file named after
// the catalogue there (CopyNames.h) is one, whatever its record says. The
// record is read for what it tells (when, of which release, of which path)
// and shown; a record that cannot be read, or that names another path, never
// hides its copy.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace kalimo {

struct BackupCopy {
  std::string path;
  std::time_t made = 0;                     // its record's moment, else the file's last change
  std::optional<std::int32_t> last_update;  // the release the catalogue held (none: 0 or absent)
  std::uintmax_t size = 0;                  // the file's bytes
  // The copy taken before the first run toward the release: of the copies
  // that say so (by record, or by name when the record cannot be read), the
  // earliest; one at most.
  bool original = false;
  // Why its record cannot be read ("elle manque", "le champ « size » n'est
  // pas du bon type", ...); nothing when it can.
  std::optional<std::string> record_problem;
  // The catalogue's path its record names when it is not the catalogue's path
  // now (an installation moved or renamed since).
  std::optional<std::string> made_elsewhere;
};

// The copies beside the catalogue, newest first.
std::vector<BackupCopy> ListBackupCopies(const std::string& catalogue_path);

// The copy put back by default: the original, else the newest. `copies`
// must not be empty.
std::size_t DefaultCopyChoice(const std::vector<BackupCopy>& copies);

// What the catalogue held when the copy was made: "mise à jour N° 33", or
// "avant la mise à jour N° 34" for a catalogue without a release number
// (`release` the tool's), or "mise à jour inconnue" when the record is unreadable.
std::string CopyReleaseText(const BackupCopy& copy, int release);

// "fiche illisible : CAUSE" or "faite quand la base était à PATH", the notes
// the lists show after a copy; empty when there is nothing to note.
std::string CopyNote(const BackupCopy& copy);

}  // namespace kalimo
