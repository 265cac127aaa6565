// The way back: before the first write, the catalogue is copied beside itself
// as "<catalogue>.avant-34" with SQLite's online backup, the progress in the
// status line. An older copy of that name moves to ".avant-34.1" (and ".1" to
// ".2", ...); the oldest copies go first when the disk lacks room.
//
// The copy keeps the catalogue's own change counters, so putting it back
// (Restore.h) gives the very file that was copied.
#pragma once

#include <cstdint>
#include <string>

namespace kalimo {

class Ui;

// "<catalogue>.avant-<release>".
std::string BackupPath(const std::string& catalogue_path, int release);

// The bytes the copy needs beyond the catalogue's size (the copy's journal).
inline constexpr std::uintmax_t kBackupMargin = 256 * 1024;

// Makes the copy. False after a failure it has shown (no room, a write that
// failed): then no copy is left half-made and the catalogue is untouched.
bool BackupCatalogue(Ui& ui, const std::string& catalogue_path,
                     const std::string& database_password, int release);

}  // namespace kalimo
