// One open SQLite connection, shared by a Database and the recordsets and
// table definitions made from it; closed when the last of them lets it go.
//
// It keeps the prepared statements for reuse, keyed by their SQL text, and
// turns its SQLite failures into numbered engine errors (SqliteError.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/FastPaths.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kalimo::detail {

class Statement;
struct TableInfo;

// A statement the connection keeps for its SQL text, lent to one Statement at a time.
struct CachedStatement {
  sqlite3_stmt* stmt = nullptr;
  bool lent = false;
  std::uint64_t last_use = 0;
};
struct DynasetShape;

class Connection {
 public:
  // Takes ownership of `db`.
  Connection(sqlite3* db, std::string path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* Handle() const { return db_; }
  const std::string& Path() const { return path_; }

  // A prepared statement for `sql`, from the cache when one is free there.
  // The statement goes back to the cache when the Statement is destroyed; the
  // Connection must outlive it. Raises 3142 when text follows the statement.
  Statement Prepare(const std::string& sql);
  // Runs one statement without parameters or rows (pragmas, BEGIN, DDL).
  void Run(const std::string& sql);
  // PRAGMA schema_version, through a statement kept for it: every opening of
  // a dynaset asks, once a row in a lookup step.
  std::int64_t SchemaVersion();

  // The engine error for the connection's last SQLite failure `rc`.
  EngineError Error(int rc);
  // Raises it.
  [[noreturn]] void Fail(int rc);

  // Transactions of ours: the outermost is BEGIN ... COMMIT, a nested one a
  // savepoint. Commit and rollback without one raise 3034, except the commit
  // after a failure (disk full, I/O) that made SQLite roll the transaction
  // back: it raises that failure.
  void BeginTransaction();
  void CommitTransaction();
  void RollbackTransaction();
  bool InTransaction() const { return transaction_depth_ > 0; }
  // Commits every level left open, if SQLite still holds the transaction.
  void CommitAll();

  // The fuse of a file from outside: from now on a step that runs more than
  // `instructions` of SQLite's virtual machine before its row is stopped (3059).
  void ArmFuse(std::uint64_t instructions);
  // A step starts: the fuse's count starts again.
  void ResetFuse() { fuse_ticks_ = 0; }

  // Table descriptions by folded table name and dynaset shapes by query text,
  // valid for `described_schema_version` (see SyncSchemaVersion in Schema.h).
  std::unordered_map<std::string, std::shared_ptr<const TableInfo>> described_tables;
  std::unordered_map<std::string, std::shared_ptr<DynasetShape>> dynaset_shapes;
  std::int64_t described_schema_version = -1;
  // The shortcuts every write and search of the connection may take (see FastPaths.h).
  FastPaths fast_paths;

 private:
  friend class Statement;
  // Takes back a statement; `entry` is null for one prepared beside the cache.
  void Return(CachedStatement* entry, sqlite3_stmt* stmt);
  sqlite3_stmt* PrepareNew(const std::string& sql);
  void EvictLeastRecentlyUsed();

  sqlite3* db_;
  std::string path_;
  int transaction_depth_ = 0;  // 0: no transaction of ours
  // The failure that made SQLite roll our transaction back, until the
  // caller's commit reports it.
  std::optional<EngineError> rollback_cause_;
  // Elements keep their address while the map grows, so a Statement holds its entry.
  std::unordered_map<std::string, CachedStatement> cache_;
  sqlite3_stmt* schema_version_ = nullptr;  // see SchemaVersion
  std::uint64_t uses_ = 0;
  // Progress callbacks since the step started, and how many it may take.
  std::uint64_t fuse_ticks_ = 0;
  std::uint64_t fuse_limit_ = 0;
};

}  // namespace kalimo::detail
