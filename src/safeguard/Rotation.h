// Which older copies go before a new one is made: a pure choice, from the
// copies there, the room on the disk and the BackupCopies setting.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "safeguard/BackupCopies.h"

namespace kalimo {

// The copy that is never deleted: the original, else the newest copy (its
// record read) of a catalogue below `release`. `copies` newest first.
std::optional<std::size_t> KeptForGood(const std::vector<BackupCopy>& copies, int release);

struct Rotation {
  std::vector<BackupCopy> deleted;  // oldest first
  std::uintmax_t freed = 0;
  bool room = false;  // the new copy fits once they are gone
};

// The copies deleted for the new one: the oldest beyond `copies_kept` (the
// new one included, the copy kept for good not counted), then while the disk
// lacks room. Never the copy kept for good nor a copy whose record cannot be
// read. Without a setting understood (`copies_kept` empty) none goes for the
// count, only for room. `copies` newest first.
Rotation ChooseDeletions(const std::vector<BackupCopy>& copies, int release,
                         std::optional<int> copies_kept, std::uintmax_t available,
                         std::uintmax_t needed);

}  // namespace kalimo
