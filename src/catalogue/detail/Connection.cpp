#include "catalogue/detail/Connection.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/detail/SqliteError.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

// Texts that vary (numbers pasted in) must not grow the cache for ever.
constexpr size_t kMaxCachedStatements = 256;

// SQLite calls the fuse once every this many instructions.
constexpr int kInstructionsPerTick = 1000;

std::string TransactionLostText(const EngineError& cause) {
  return "La base de données a annulé toute la transaction en cours en refusant une ligne (" +
         std::to_string(cause.Number()) + " : " + cause.Description() +
         ") : les écritures depuis la dernière validation sont perdues.";
}

std::string SavepointName(int depth) { return "kalimo_trans_" + std::to_string(depth); }

}  // namespace

Connection::Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

Connection::~Connection() {
  // What was written stays written: an open transaction is committed, as the
  // transaction guard would.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  for (auto& entry : cache_) sqlite3_finalize(entry.second.stmt);
  sqlite3_finalize(schema_version_);
  sqlite3_close_v2(db_);
}

EngineError Connection::Error(int rc) {
  int extended = sqlite3_extended_errcode(db_);
  if ((extended & 0xff) != (rc & 0xff)) extended = rc;
  // A write that found no room may come back as an I/O error (a journal, a sync).
  if ((extended & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db_) == ENOSPC) extended = SQLITE_FULL;
  EngineError error = SqliteError(extended, sqlite3_errmsg(db_));
  // Some failures (disk full, I/O) roll the whole transaction back: the
  // caller's commit then reports this first failure, not a missing transaction.
  if (transaction_depth_ > 0 && sqlite3_get_autocommit(db_)) {
    transaction_depth_ = 0;
    // A table's own rule (ON CONFLICT ROLLBACK) undid every write since the
    // last commit: that is no row's refusal, the run cannot go on.
    if (!error.EndsRun()) error = EngineError(errors::kNoTransaction, TransactionLostText(error));
    if (!rollback_cause_) rollback_cause_ = error;
  }
  return error;
}

void Connection::Fail(int rc) { throw Error(rc); }

void Connection::BeginTransaction() {
  if (transaction_depth_ == 0) {
    rollback_cause_.reset();
    Run("BEGIN");
  } else {
    Run("SAVEPOINT " + SavepointName(transaction_depth_));
  }
  ++transaction_depth_;
}

void Connection::CommitTransaction() {
  if (transaction_depth_ == 0) {
    // The writes were lost with the transaction: the failure that lost them is the error.
    if (rollback_cause_) throw *std::exchange(rollback_cause_, std::nullopt);
    throw EngineError(errors::kNoTransaction);
  }
  if (transaction_depth_ == 1) {
    Run("COMMIT");
  } else {
    Run("RELEASE " + SavepointName(transaction_depth_ - 1));
  }
  --transaction_depth_;
}

void Connection::RollbackTransaction() {
  if (transaction_depth_ == 0) throw EngineError(errors::kNoTransaction);
  if (transaction_depth_ == 1) {
    Run("ROLLBACK");
  } else {
    const std::string name = SavepointName(transaction_depth_ - 1);
    Run("ROLLBACK TO " + name);
    Run("RELEASE " + name);
  }
  --transaction_depth_;
}

void Connection::CommitAll() {
  if (transaction_depth_ == 0) return;
  transaction_depth_ = 0;
  if (!sqlite3_get_autocommit(db_)) Run("COMMIT");
}

void Connection::ArmFuse(std::uint64_t instructions) {
  fuse_limit_ = instructions / kInstructionsPerTick + 1;
  sqlite3_progress_handler(
      db_, kInstructionsPerTick,
      [](void* self) -> int {
        auto& connection = *static_cast<Connection*>(self);
        return ++connection.fuse_ticks_ > connection.fuse_limit_ ? 1 : 0;
      },
      this);
}

Statement Connection::Prepare(const std::string& sql) {
  auto found = cache_.find(sql);
  if (found != cache_.end() && !found->second.lent) {
    found->second.lent = true;
    found->second.last_use = ++uses_;
    return Statement(this, &found->second, found->second.stmt);
  }
  sqlite3_stmt* stmt = PrepareNew(sql);
  // The cached one is lent: this one is finalized when it comes back.
  if (found != cache_.end()) return Statement(this, nullptr, stmt);
  if (cache_.size() >= kMaxCachedStatements) EvictLeastRecentlyUsed();
  CachedStatement& entry = cache_.emplace(sql, CachedStatement{stmt, true, ++uses_}).first->second;
  return Statement(this, &entry, stmt);
}

sqlite3_stmt* Connection::PrepareNew(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1),
                              SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    Fail(rc);
  }
  if (stmt == nullptr) throw EngineError(errors::kInvalidArgument);  // empty text
  for (const char* p = tail; p != nullptr && *p != '\0'; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') {
      sqlite3_finalize(stmt);
      throw EngineError(errors::kTextAfterStatement);
    }
  }
  return stmt;
}

std::int64_t Connection::SchemaVersion() {
  if (schema_version_ == nullptr) schema_version_ = PrepareNew("PRAGMA schema_version");
  ResetFuse();
  const int rc = sqlite3_step(schema_version_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    sqlite3_reset(schema_version_);
    Fail(rc);
  }
  const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(schema_version_, 0) : 0;
  sqlite3_reset(schema_version_);
  return version;
}

void Connection::Run(const std::string& sql) {
  Statement statement = Prepare(sql);
  statement.Run();
}

void Connection::Return(CachedStatement* entry, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (entry == nullptr) {
    sqlite3_finalize(stmt);
    return;
  }
  entry->lent = false;
}

void Connection::EvictLeastRecentlyUsed() {
  auto oldest = cache_.end();
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (!it->second.lent && (oldest == cache_.end() || it->second.last_use < oldest->second.last_use)) {
      oldest = it;
    }
  }
  if (oldest == cache_.end()) return;  // every one is lent: the cache grows for a while
  sqlite3_finalize(oldest->second.stmt);
  cache_.erase(oldest);
}

}  // namespace kalimo::detail
