// The copy before the first write: the catalogue is copied beside itself with
// SQLite's online backup, the progress in the status line, and a record of
// what the copy is written beside it (CopyRecord.h).
//
// The copy taken before the first run toward the release, of a catalogue
// below it, is the original: "<catalogue>.avant-<release>". The other copies
// are named by the moment they were made, to the millisecond, and a name is
// never taken again: "<catalogue>.copie-AAAAMMJJ-HHMMSS-mmm" (copies of
// earlier versions, named to the second, are listed and kept as well). Each
// is written under a short temporary name beside the catalogue and renamed
// at the end; a copy whose name (or its record's) the file system cannot
// hold is refused before anything is deleted or written.
// A few copies are kept (the newest, `copies_kept` with the new one), and
// besides them the original always, or, without one, the newest copy of a
// catalogue below the release (Rotation.h); without a setting understood
// (`copies_kept` empty) none is deleted for the count. A copy deleted to keep
// that count or to make room is named in the status line. Without room for
// the new copy while keeping those, the run stops and nothing is deleted.
//
// The copy keeps the catalogue's own change counters, so that its bytes are
// those of the catalogue (in rollback-journal mode, so that reading it leaves
// no write-ahead log beside it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "safeguard/CopyNames.h"

namespace kalimo {

class Ui;

// The bytes the copy needs beyond the catalogue's size (the copy's journal).
inline constexpr std::uintmax_t kBackupMargin = 256 * 1024;

struct BackupOutcome {
  // False after a failure it has shown (no room, a name too long, a write
  // that failed): then no copy is left half-made and the catalogue is untouched.
  bool made = false;
  // The text of that failure, as shown; empty when the copy was made.
  std::string failure;
  std::string copy_path;
  // The older copies deleted, each named in the status line as it went.
  std::vector<std::string> deleted;
};

BackupOutcome BackupCatalogue(Ui& ui, const std::string& catalogue_path,
                              const std::string& database_password, int release,
                              std::optional<int> copies_kept);

}  // namespace kalimo
