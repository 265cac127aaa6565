// An open database: recordsets, action statements and table definitions.
//
// A Database owns its SQLite connection; recordsets opened from it share the
// connection, so closing the Database while a recordset is open keeps the
// connection until that recordset closes. Not copyable, movable.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/Recordset.h"
#include "catalogue/TableDef.h"
#include "catalogue/Value.h"

namespace kalimo {

namespace detail {
class Connection;
}

class Database {
 public:
  explicit Database(std::shared_ptr<detail::Connection> connection);
  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens a query. `parameters` are bound to the `?` marks of `sql` in order
  // (3001 when their number differs). A dynaset needs columns of one table
  // (3326 otherwise); 3078 unknown table, 3070 unknown field.
  Recordset OpenRecordset(const std::string& sql, RecordsetType type,
                          const std::vector<Value>& parameters = {});

  // Runs an action statement (INSERT, UPDATE, DELETE, also the form
  // "DELETE [field] FROM table WHERE ..."). Returns the rows affected. A
  // SELECT raises 3065, a second statement in the text 3142.
  int Execute(const std::string& sql, const std::vector<Value>& parameters = {});

  // The existence test: the definition of an existing table, 3265 when absent.
  TableDef TableDefs(const std::string& name);
  // A new table definition, not yet part of the database.
  TableDef CreateTableDef(const std::string& name);
  // Makes a new table definition part of the database, with its fields and
  // indexes (3010 when a table of that name exists).
  void AppendTableDef(TableDef& table);

  // The shortcuts the writes and searches on this database may take, each
  // where a table's facts show it gives the plain statement's rows and
  // refusals (see FastPaths.h). On by default; off, every write and search is
  // its plain statement.
  void SetFastPaths(FastPaths paths);
  const FastPaths& FastPathsInForce() const;

  // Transactions: writes are grouped by the caller (see CommitGuard.h). A
  // nested BeginTrans is a savepoint; CommitTrans or Rollback without a
  // transaction raises 3034. When a failure (disk full, I/O) made SQLite roll
  // the transaction back, the CommitTrans that follows raises that failure.
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  bool InTransaction() const;

  // Whole-file operations of the safeguards around the update
  // (DatabaseMaintenance.cpp).
  // Proves that the database can be written now without writing anything:
  // 3027 when it is read-only, 3260 when another connection holds a lock.
  void CheckWritable();
  // SQLite's quick check of the file's structure: empty when sound, else its
  // findings.
  std::vector<std::string> QuickCheck();
  // Takes the write lock in exclusive locking mode, which keeps it after the
  // commit: 3260 when another connection holds a lock past the busy timeout.
  void HoldWriteLock();
  // Back in the ordinary locking mode; the read that follows lets the lock go
  // and deletes the journal the exclusive mode kept.
  void LetWriteLockGo();
  // The first `kFileHeaderBytes` of the main file, read through SQLite's own
  // handle inside a read transaction: a descriptor of our own would drop the
  // process's locks on the file when closed.
  static constexpr std::size_t kFileHeaderBytes = 100;
  std::array<unsigned char, kFileHeaderBytes> FileHeader();
  // Copies the whole database into the new file `copy_path` with SQLite's
  // online backup, calling `progress(pages copied, pages in all)` as it goes.
  // The copy is synced to disk when this returns.
  void BackupTo(const std::string& copy_path,
                const std::function<void(int copied, int total)>& progress = {});
  // Puts the whole of `copy` in place of this database with SQLite's online
  // backup, in one write transaction of this connection, so that its locks
  // and journal apply: cut short, the database stays as it was.
  // `go_on(pages copied, pages in all)` is asked between steps; false
  // abandons (rolled back) and returns false. Another connection holding a
  // lock past the busy timeout raises 3260, rolled back too.
  bool RestoreFrom(Database& copy, const std::function<bool(int copied, int total)>& go_on = {});

  // Commits a transaction left open (a row written stays written) and lets
  // the connection go; later calls raise 3420.
  void Close();
  bool IsOpen() const;
  const std::string& Path() const;

  // Another handle on this database's connection (CatalogueHold.h).
  Database Share() const;

 private:
  friend class Engine;  // checks the password on a shared connection

  std::shared_ptr<detail::Connection> connection_;
};

}  // namespace kalimo
