/*
 * Carries out a database's operations through a shared connection object that holds the SQLite
 * handle. Most calls first pass through Open, which turns a missing connection into an engine
 * error, then hand the work to the detail functions or to the connection. Recordsets, table
 * definitions and shared handles receive the same connection pointer, so transactions and fast
 * paths are common to them. Close commits and drops this handle's pointer; the connection lives on
 * while another holder remains.
 */
#include "catalogue/Database.h"

#include <sqlite3.h>

#include "catalogue/EngineError.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/RecordsetImpl.h"
#include "catalogue/detail/Schema.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo {

namespace {

detail::Connection& Open(const std::shared_ptr<detail::Connection>& connection) {
  if (!connection) throw EngineError(errors::kObjectInvalid);
  return *connection;
}

}  // namespace

Database::Database(std::shared_ptr<detail::Connection> connection)
    : connection_(std::move(connection)) {}
Database::Database(Database&&) noexcept = default;
// What this handle left open is committed before it takes the other's connection. Without the self
// test, Close would empty the very pointer about to be moved.
Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    try {
      Close();
    } catch (...) {
    }
    connection_ = std::move(other.connection_);
  }
  return *this;
}
Database::~Database() {
  try {
    Close();
  } catch (...) {
  }
}

Recordset Database::OpenRecordset(const std::string& sql, RecordsetType type,
                                  const std::vector<Value>& parameters) {
  // A copy goes to the recordset, so this handle keeps its own pointer after the move.
  std::shared_ptr<detail::Connection> connection = connection_;
  Open(connection);
  switch (type) {
    case RecordsetType::kSnapshot:
      return Recordset(detail::MakeSnapshot(std::move(connection), sql, parameters));
    case RecordsetType::kDynaset:
      return Recordset(detail::MakeDynaset(std::move(connection), sql, parameters));
  }
  throw EngineError(errors::kInvalidArgument);
}

int Database::Execute(const std::string& sql, const std::vector<Value>& parameters) {
  detail::Connection& connection = Open(connection_);
  detail::Statement statement = connection.Prepare(detail::RewriteDeleteFields(sql));
  // Both tests are needed: an INSERT with a RETURNING clause has columns too, but is not
  // read-only, so it passes. A SELECT is refused before it runs.
  if (statement.ColumnCount() > 0 && sqlite3_stmt_readonly(statement.Handle())) {
    throw EngineError(errors::kCannotExecuteSelect);
  }
  statement.BindAll(parameters);
  return statement.Run();
}

TableDef Database::TableDefs(const std::string& name) {
  detail::Connection& connection = Open(connection_);
  std::optional<std::string> actual = detail::FindTable(connection, name);
  if (!actual) throw EngineError(errors::kItemNotFound);
  return TableDef(connection_, *actual, true);
}

TableDef Database::CreateTableDef(const std::string& name) {
  Open(connection_);
  return TableDef(connection_, name, false);
}

void Database::AppendTableDef(TableDef& table) {
  detail::Connection& connection = Open(connection_);
  if (table.exists_ || detail::FindTable(connection, table.name_)) {
    throw EngineError(errors::kObjectExists);
  }
  detail::CreateTable(connection, table.name_, table.new_fields_, table.new_indexes_);
  // Reached only once the table is created: if CreateTable throws, the definition keeps its fields
  // and indexes and still counts as new.
  table.exists_ = true;
  table.connection_ = connection_;
  table.new_fields_.clear();
  table.new_indexes_.clear();
}

void Database::SetFastPaths(FastPaths paths) { Open(connection_).fast_paths = paths; }

const FastPaths& Database::FastPathsInForce() const { return Open(connection_).fast_paths; }

void Database::BeginTrans() { Open(connection_).BeginTransaction(); }
void Database::CommitTrans() { Open(connection_).CommitTransaction(); }
void Database::Rollback() { Open(connection_).RollbackTransaction(); }
bool Database::InTransaction() const { return connection_ && connection_->InTransaction(); }

// The pointer is moved out first, so the handle is closed even when the commit throws, and a
// second call does nothing. The commit covers the whole connection, including a transaction begun
// through another shared handle.
void Database::Close() {
  if (!connection_) return;
  std::shared_ptr<detail::Connection> connection = std::move(connection_);
  // A row written stays written: what the caller left open is committed.
  connection->CommitAll();
}

Database Database::Share() const { return Database(connection_); }

bool Database::IsOpen() const { return connection_ != nullptr; }

// The empty string is static because a reference is returned, also when closed.
const std::string& Database::Path() const {
  static const std::string kEmpty;
  return connection_ ? connection_->Path() : kEmpty;
}

}  // namespace kalimo
