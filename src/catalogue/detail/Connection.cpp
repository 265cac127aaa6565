#include "catalogue/detail/Connection.h"

#include <sqlite3.h>

#include <cctype>

#include "catalogue/EngineError.h"
#include "catalogue/detail/SqliteError.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

// Lookup queries paste their key into the text, so texts vary: keep the cache bounded.
constexpr size_t kMaxCachedStatements = 256;

std::string SavepointName(int depth) { return "kalimo_trans_" + std::to_string(depth); }

}  // namespace

Connection::Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

Connection::~Connection() {
  // What was written stays written: an open transaction is committed, as the
  // transaction guard would.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  for (auto& entry : free_) sqlite3_finalize(entry.second);
  sqlite3_close_v2(db_);
}

EngineError Connection::Error(int rc) {
  // Some failures (disk full, I/O) roll the whole transaction back.
  if (sqlite3_get_autocommit(db_)) transaction_depth_ = 0;
  int extended = sqlite3_extended_errcode(db_);
  if ((extended & 0xff) != (rc & 0xff)) extended = rc;
  return SqliteError(extended, sqlite3_errmsg(db_));
}

void Connection::Fail(int rc) { throw Error(rc); }

void Connection::BeginTransaction() {
  if (transaction_depth_ == 0) {
    Run("BEGIN");
  } else {
    Run("SAVEPOINT " + SavepointName(transaction_depth_));
  }
  ++transaction_depth_;
}

void Connection::CommitTransaction() {
  if (transaction_depth_ == 0) throw EngineError(errors::kNoTransaction);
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

Statement Connection::Prepare(const std::string& sql) {
  auto found = index_.find(sql);
  if (found != index_.end()) {
    sqlite3_stmt* stmt = found->second->second;
    free_.erase(found->second);
    index_.erase(found);
    return Statement(this, sql, stmt);
  }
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
  return Statement(this, sql, stmt);
}

void Connection::Run(const std::string& sql) {
  Statement statement = Prepare(sql);
  statement.Run();
}

void Connection::Return(std::string sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (index_.count(sql) != 0) {
    sqlite3_finalize(stmt);
    return;
  }
  free_.emplace_front(std::move(sql), stmt);
  index_[free_.front().first] = free_.begin();
  if (free_.size() > kMaxCachedStatements) {
    index_.erase(free_.back().first);
    sqlite3_finalize(free_.back().second);
    free_.pop_back();
  }
}

}  // namespace kalimo::detail
