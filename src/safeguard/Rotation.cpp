/*
 * Works on the list of copies alone and deletes nothing itself. KeptForGood sets one copy aside,
 * then ChooseDeletions takes the others from the oldest on, until count and room are both met or
 * none is left.
 */
#include "safeguard/Rotation.h"

#include <algorithm>

namespace kalimo {

std::optional<std::size_t> KeptForGood(const std::vector<BackupCopy>& copies, int release) {
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (copies[i].original) return i;
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (!copies[i].record_problem && (!copies[i].last_update || *copies[i].last_update < release)) {
      return i;
    }
  }
  return std::nullopt;
}

Rotation ChooseDeletions(const std::vector<BackupCopy>& copies, int release,
                         std::optional<int> copies_kept, std::uintmax_t available,
                         std::uintmax_t needed) {
  const std::optional<std::size_t> kept = KeptForGood(copies, release);
  std::vector<BackupCopy> candidates;  // oldest first
  for (std::size_t i = copies.size(); i-- > 0;) {
    // An empty `kept` equals no index, so then the record alone decides.
    if (i != kept && !copies[i].record_problem) candidates.push_back(copies[i]);
  }
  Rotation rotation;
  std::size_t left = candidates.size();
  for (const BackupCopy& copy : candidates) {
    // The 1 is the new copy: with 3 kept and 4 candidates, 4+1 and 3+1 exceed 3, so two go. A
    // setting below 1 counts as 1.
    const bool too_many =
        copies_kept && left + 1 > static_cast<std::size_t>(std::max(*copies_kept, 1));
    if (!too_many && available + rotation.freed >= needed) break;
    rotation.deleted.push_back(copy);
    rotation.freed += copy.size;
    --left;
  }
  rotation.room = available + rotation.freed >= needed;
  return rotation;
}

}  // namespace kalimo
