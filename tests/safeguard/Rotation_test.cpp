// Which copies go before a new one: a table of the copies there, the room on
// the disk and the BackupCopies setting, and what is deleted.
#include "safeguard/Rotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalimo {
namespace {

// A copy named by a letter, made at `made`, of `size` bytes, holding `release`.
BackupCopy Copy(const char* name, std::time_t made, std::optional<std::int32_t> release = 34,
                bool original = false, std::uintmax_t size = 100) {
  // The path is only the letter, with no file behind it, so the cases exercise the choice of
  // copies and touch no disk.
  BackupCopy copy;
  copy.path = name;
  copy.made = made;
  copy.last_update = release;
  copy.size = size;
  copy.original = original;
  return copy;
}

// Leaves the release empty and sets a problem text as well, and keeps the default size of 100.
BackupCopy Unreadable(const char* name, std::time_t made) {
  BackupCopy copy = Copy(name, made, std::nullopt);
  copy.record_problem = "elle manque";
  return copy;
}

// Keeps the order of the copies, so comparing with the expected names also checks that the oldest
// is deleted first.
std::vector<std::string> Names(const std::vector<BackupCopy>& copies) {
  std::vector<std::string> names;
  for (const BackupCopy& copy : copies) names.push_back(copy.path);
  return names;
}

TEST(RotationTest, DeletesTheOldestBeyondTheSettingBesidesTheOriginalThenForRoom) {
  const BackupCopy original = Copy("o", 1, 33, true);
  const struct Case {
    const char* what;
    std::vector<BackupCopy> copies;  // newest first
    std::optional<int> setting;
    std::uintmax_t available;
    std::vector<std::string> deleted;  // oldest first
    bool room;
  } cases[] = {
      {"nothing there", {}, 3, 1000, {}, true},
      {"two besides the original, setting 2: one goes for the new one",
       {Copy("b", 3), Copy("a", 2), original}, 2, 1000, {"a"}, true},
      {"setting 3 with two besides: none goes", {Copy("b", 3), Copy("a", 2), original}, 3, 1000,
       {}, true},
      {"setting 1: only the new one stays besides the original",
       {Copy("c", 4), Copy("b", 3), Copy("a", 2), original}, 1, 1000, {"a", "b", "c"}, true},
      {"the original is never deleted, even for room", {Copy("a", 2), original}, 3, 10, {"a"},
       false},
      {"room freed oldest first", {Copy("c", 4), Copy("b", 3), Copy("a", 2), original}, 9, 50,
       {"a"}, true},
      {"no original: the newest copy below the release is kept for good",
       {Copy("c", 4), Copy("b", 3, 33), Copy("a", 2, 32)}, 1, 1000, {"a", "c"}, true},
      {"setting not understood: none goes for the count",
       {Copy("c", 4), Copy("b", 3), Copy("a", 2), original}, std::nullopt, 1000, {}, true},
      {"setting not understood: copies still go for room",
       {Copy("c", 4), Copy("b", 3), Copy("a", 2), original}, std::nullopt, 50, {"a"}, true},
      {"a copy whose record is unreadable is neither counted nor deleted",
       {Copy("b", 3), Unreadable("x", 2), original}, 1, 0, {"b"}, false},
  };
  // The new copy counts towards the setting: with setting 2 and copies b and a beside the
  // original, a goes so that b and the new one make two. Without an original, b (release 33) is
  // the newest below 34 and stays, while a and the newer c both go.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The new copy needs 140 bytes. With 50 available, deleting a frees 100 and 150 is enough;
    // with 10 available the same deletion gives 110, so room stays false.
    const Rotation rotation = ChooseDeletions(c.copies, 34, c.setting, c.available, 140);
    EXPECT_EQ(Names(rotation.deleted), c.deleted);
    EXPECT_EQ(rotation.room, c.room);
    // Copies in the table all have the default size of 100, so the bytes freed follow from the
    // number of names.
    EXPECT_EQ(rotation.freed, 100 * c.deleted.size());
  }
}

}  // namespace
}  // namespace kalimo
