#include "catalogue/detail/Connection.h"

#include <sqlite3.h>

#include <cctype>

#include "catalogue/EngineError.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

// Lookup queries paste their key into the text, so texts vary: keep the cache bounded.
constexpr size_t kMaxCachedStatements = 256;

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

EngineError SqliteError(int extended_rc, const std::string& message) {
  switch (extended_rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
      return EngineError(errors::kDuplicateKey);
    case SQLITE_CONSTRAINT_NOTNULL:
      return EngineError(errors::kValueRequired);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return EngineError(errors::kRelatedRecordRequired);
    case SQLITE_CONSTRAINT_CHECK:
      // The zero-length rule is the CHECK constraint named "<field>_zl".
      if (EndsWithNoCase(message, "_zl")) return EngineError(errors::kZeroLengthNotAllowed);
      return EngineError(errors::kValidationRule);
    default:
      break;
  }
  switch (extended_rc & 0xff) {
    case SQLITE_CONSTRAINT:
      return EngineError(errors::kValidationRule);
    case SQLITE_MISMATCH:
      return EngineError(errors::kTypeConversion);
    case SQLITE_TOOBIG:
      return EngineError(errors::kFieldTooSmall);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EngineError(errors::kDatabaseLocked);
    case SQLITE_READONLY:
      return EngineError(errors::kReadOnly);
    case SQLITE_NOTADB:
      return EngineError(errors::kNotADatabase);
    case SQLITE_CORRUPT:
      return EngineError(errors::kDatabaseCorrupt);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return EngineError(errors::kCannotOpenFile);
    case SQLITE_IOERR:
    case SQLITE_FULL:
      return EngineError(errors::kDiskError);
    case SQLITE_ERROR:
      if (StartsWith(message, "no such table")) return EngineError(errors::kTableNotFound);
      if (StartsWith(message, "no such column")) return EngineError(errors::kFieldNotRecognized);
      if (StartsWith(message, "table ") && EndsWithNoCase(message, "already exists")) {
        return EngineError(errors::kObjectExists);
      }
      if (StartsWith(message, "index ") && EndsWithNoCase(message, "already exists")) {
        return EngineError(errors::kIndexExists);
      }
      if (StartsWith(message, "duplicate column name")) return EngineError(errors::kFieldExists);
      break;
    default:
      break;
  }
  return EngineError(errors::kSqlSyntaxError,
                     DescribeError(errors::kSqlSyntaxError) + " (" + message + ")");
}

void ThrowSqliteError(int extended_rc, const std::string& message) {
  throw SqliteError(extended_rc, message);
}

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
  if (sqlite3_get_autocommit(db_)) transaction_depth = 0;
  int extended = sqlite3_extended_errcode(db_);
  if ((extended & 0xff) != (rc & 0xff)) extended = rc;
  return SqliteError(extended, sqlite3_errmsg(db_));
}

void Connection::Fail(int rc) { throw Error(rc); }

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
