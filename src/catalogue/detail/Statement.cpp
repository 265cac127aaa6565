/*
 * Feeds values into a prepared SQLite statement, steps it and turns its columns back into Values.
 * Parameters are bound first, then Step, Run or TryRun moves the statement on, and columns are
 * read while a row is current. A failed bind or step is passed to the Connection, which raises it
 * or, for TryRun, builds the error to hand back. The statement is on loan: a null handle marks an
 * object with nothing to return.
 */
#include "catalogue/detail/Statement.h"

#include <sqlite3.h>

#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/detail/Connection.h"

namespace kalimo::detail {

Statement::Statement(Connection* connection, CachedStatement* entry, sqlite3_stmt* stmt)
    : connection_(connection), entry_(entry), stmt_(stmt) {}

Statement::Statement(Statement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test, a move onto itself would return the statement and then keep only null
  // pointers.
  if (this != &other) {
    Release();
    connection_ = std::exchange(other.connection_, nullptr);
    entry_ = std::exchange(other.entry_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { Release(); }

void Statement::Release() {
  // The handle is the test, not the entry, which is also null for a statement prepared beside the
  // cache. Once it is cleared, a Release followed by the destructor returns the statement only
  // once.
  if (stmt_ != nullptr) {
    connection_->Return(std::exchange(entry_, nullptr), stmt_);
    stmt_ = nullptr;
  }
}

void Statement::Bind(int index, const Value& value) {
  int rc;
  if (value.IsNull()) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (value.IsInteger()) {
    rc = sqlite3_bind_int64(stmt_, index, value.AsInteger());
  } else if (value.IsDouble()) {
    rc = sqlite3_bind_double(stmt_, index, value.AsDouble());
  } else if (value.IsText()) {
    std::string text = value.AsText();
    // SQLITE_TRANSIENT makes SQLite take its own copy during the call; `text` is gone at the end
    // of this branch, long before the step.
    rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    Bytes bytes = value.AsBytes();
    // A zero-length blob, not Null: bind_blob with a null pointer would bind Null.
    rc = sqlite3_bind_zeroblob(stmt_, index, 0);
    if (!bytes.empty()) rc = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) connection_->Fail(rc);
}

void Statement::BindAll(const std::vector<Value>& values) {
  // SQLite itself accepts a step with parameters left unbound and reads them as Null, so a short
  // list would go unnoticed.
  if (static_cast<size_t>(sqlite3_bind_parameter_count(stmt_)) != values.size()) {
    throw EngineError(errors::kInvalidArgument);
  }
  for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i + 1), values[i]);
}

bool Statement::Step() {
  connection_->ResetFuse();
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The reset has to come first, because Fail does not come back here.
  sqlite3_reset(stmt_);
  connection_->Fail(rc);
}

int Statement::Run() {
  while (Step()) {
  }
  // The count belongs to the connection's latest completed INSERT, UPDATE or DELETE, so it is read
  // before another statement can run; after a plain SELECT it is still that of an earlier write.
  int changes = sqlite3_changes(connection_->Handle());
  sqlite3_reset(stmt_);
  return changes;
}

std::optional<EngineError> Statement::TryRun() {
  int rc;
  do {
    connection_->ResetFuse();
  } while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW);
  if (rc == SQLITE_DONE) {
    sqlite3_reset(stmt_);
    return std::nullopt;
  }
  sqlite3_reset(stmt_);
  return connection_->Error(rc);
}

void Statement::Reset() { sqlite3_reset(stmt_); }

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::ColumnName(int i) const {
  const char* name = sqlite3_column_name(stmt_, i);
  return name ? name : "";
}

std::string_view Statement::ColumnNameView(int i) const {
  const char* name = sqlite3_column_name(stmt_, i);
  return name ? std::string_view(name) : std::string_view();
}

Value Statement::Column(int i) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: {
      const unsigned char* text = sqlite3_column_text(stmt_, i);
      // Asked after the text, so that it measures the UTF-8 form just fetched; the explicit size
      // also keeps zero bytes inside the text.
      int size = sqlite3_column_bytes(stmt_, i);
      if (text == nullptr) throw EngineError(errors::kOutOfMemory);  // SQLite's only reason
      return Value(std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)));
    }
    case SQLITE_BLOB: {
      const unsigned char* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, i));
      int size = sqlite3_column_bytes(stmt_, i);
      // SQLite gives a null pointer for a zero-length blob too, so only a null with a size above 0
      // is a failure.
      if (data == nullptr && size > 0) throw EngineError(errors::kOutOfMemory);
      return Value(data ? Bytes(data, data + size) : Bytes());
    }
    default:
      return Value();
  }
}

std::int64_t Statement::ColumnInteger(int i) const { return sqlite3_column_int64(stmt_, i); }

}  // namespace kalimo::detail
