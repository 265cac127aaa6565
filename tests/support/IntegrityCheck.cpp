/*
 * Runs the check over its own connection and joins the rows into one string.
 */
#include "IntegrityCheck.h"

#include <sqlite3.h>

namespace kalimo::testing {

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "NULL";
          // Zero asks for the next row; several findings follow each other without a separator.
          return 0;
        },
        &result, nullptr);
  } else {
    result = sqlite3_errmsg(db);
  }
  // A failed open also leaves a handle to close.
  sqlite3_close(db);
  return result;
}

}  // namespace kalimo::testing
