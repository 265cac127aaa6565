/*
 * Copies a database and its journal while a transaction is open, then puts the copies in place of
 * the originals.
 */
#include "HotJournal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace kalimo::testing {

void LeaveHotJournal(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // With a cache of one page, changed pages spill into the database file before any commit, so the
  // copy holds them.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA cache_size=1; BEGIN IMMEDIATE; UPDATE Remedes SET rowid=rowid; "
                         "UPDATE Labos SET rowid=rowid;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::filesystem::copy_file(path, path + ".copie");
  std::filesystem::copy_file(path + "-journal", path + ".copie-journal");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::filesystem::rename(path + ".copie", path);
  std::filesystem::rename(path + ".copie-journal", path + "-journal");
}

}  // namespace kalimo::testing
