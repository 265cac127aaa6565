// A database left as it stands in the middle of a write.
#pragma once

#include <string>

namespace kalimo::testing {

// Makes `path` and its journal what a copy taken in the middle of a write
// holds: a hot journal, which only a writer may roll back, so that a read-only
// opening fails (3027).
void LeaveHotJournal(const std::string& path);

}  // namespace kalimo::testing
