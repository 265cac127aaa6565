// SQLite's own verdict on a database file.
#pragma once

#include <string>

namespace kalimo::testing {

// PRAGMA integrity_check through SQLite itself, not through our engine, as any
// other program would read the file (a hot journal is rolled back); SQLite's
// message when the file does not open.
std::string IntegrityCheck(const std::string& path);

}  // namespace kalimo::testing
