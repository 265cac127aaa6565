#include "catalogue/detail/UntrustedFile.h"

#include <sqlite3.h>

#include <algorithm>

#include "catalogue/Engine.h"

namespace kalimo::detail {

namespace {

struct Limit {
  int id;
  int value;
};

// SQLite's advice for files from outside, widened where our own statements
// need it (the case variants of a text are bound parameters).
constexpr Limit kLimits[] = {
    {SQLITE_LIMIT_LENGTH, kLargestValueBytes},
    {SQLITE_LIMIT_SQL_LENGTH, 100000},
    {SQLITE_LIMIT_COLUMN, 200},
    {SQLITE_LIMIT_EXPR_DEPTH, 100},
    {SQLITE_LIMIT_COMPOUND_SELECT, 10},
    {SQLITE_LIMIT_VDBE_OP, 25000},
    {SQLITE_LIMIT_FUNCTION_ARG, 8},
    {SQLITE_LIMIT_ATTACHED, 0},
    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 256},
    {SQLITE_LIMIT_TRIGGER_DEPTH, 10},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

void Configure(sqlite3* db, int option, int value) { sqlite3_db_config(db, option, value, nullptr); }

}  // namespace

void HardenForUntrustedFile(sqlite3* db) {
  Configure(db, SQLITE_DBCONFIG_DEFENSIVE, 1);
  Configure(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
  Configure(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0);
  Configure(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0);
  Configure(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0);
  for (const Limit& limit : kLimits) sqlite3_limit(db, limit.id, limit.value);
}

std::uint64_t FuseInstructions(std::uintmax_t file_bytes) {
  // A scan costs about one instruction a byte of the file; the floor keeps
  // small files' sorts and lookups far from it.
  constexpr std::uint64_t kFloor = std::uint64_t{1} << 26;
  constexpr std::uint64_t kPerByte = 16;
  return std::max<std::uint64_t>(kFloor, kPerByte * file_bytes);
}

}  // namespace kalimo::detail
