// The whole-file operations of Database: the write probe, the quick check and
// the online backup.
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/SqliteError.h"
#include "catalogue/detail/Statement.h"

namespace kalimo {
namespace {

// Pages copied per backup step: small enough for a lively progress line.
constexpr int kPagesPerStep = 256;
constexpr auto kWait = std::chrono::milliseconds(50);
constexpr int kMaxWaits = 100;

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

sqlite3_file* MainFile(sqlite3* db, int failure) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    detail::ThrowSqliteError(failure, sqlite3_errstr(failure));
  }
  return file;
}

// Syncs the main file of `db` through its own file handle, so through the VFS the engine uses.
void SyncMainFile(sqlite3* db) {
  sqlite3_file* file = MainFile(db, SQLITE_IOERR_FSYNC);
  if (const int rc = file->pMethods->xSync(file, SQLITE_SYNC_FULL); rc != SQLITE_OK) {
    detail::ThrowSqliteError(rc, sqlite3_errstr(rc));
  }
}

}  // namespace

void Database::CheckWritable() {
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  detail::Connection& connection = *connection_;
  if (sqlite3_db_readonly(connection.Handle(), "main") == 1) throw EngineError(errors::kReadOnly);
  // The write lock, taken and let go: no journal is made and no page written.
  connection.Run("BEGIN IMMEDIATE");
  connection.Run("ROLLBACK");
}

void Database::HoldWriteLock() {
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  connection_->Run("PRAGMA locking_mode = EXCLUSIVE");
  connection_->Run("BEGIN EXCLUSIVE");
  connection_->Run("COMMIT");
}

void Database::LetWriteLockGo() {
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  connection_->Run("PRAGMA locking_mode = NORMAL");
  detail::Statement read = connection_->Prepare("SELECT count(*) FROM sqlite_master");
  read.Step();
}

std::vector<std::string> Database::QuickCheck() {
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  detail::Statement check = connection_->Prepare("PRAGMA quick_check");
  std::vector<std::string> findings;
  while (check.Step()) {
    std::string finding = check.Column(0).IsNull() ? std::string() : check.Column(0).AsText();
    if (finding != "ok") findings.push_back(std::move(finding));
  }
  return findings;
}

std::array<unsigned char, Database::kFileHeaderBytes> Database::FileHeader() {
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  std::array<unsigned char, kFileHeaderBytes> header{};
  connection_->BeginTransaction();
  try {
    // A read takes the shared lock the header's bytes are read under.
    connection_->Prepare("SELECT count(*) FROM sqlite_master").Step();
    sqlite3_file* file = MainFile(connection_->Handle(), SQLITE_IOERR_READ);
    if (const int rc = file->pMethods->xRead(file, header.data(), header.size(), 0); rc != SQLITE_OK) {
      detail::ThrowSqliteError(rc, sqlite3_errstr(rc));
    }
  } catch (...) {
    connection_->RollbackTransaction();
    throw;
  }
  connection_->CommitTransaction();
  return header;
}

void Database::BackupTo(const std::string& copy_path,
                        const std::function<void(int copied, int total)>& progress) {
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(copy_path.c_str(), &raw,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                         SQLITE_OPEN_NOMUTEX,
                                     nullptr);
  DatabaseHandle copy(raw);
  if (opened != SQLITE_OK) {
    detail::ThrowSqliteError(copy ? sqlite3_extended_errcode(copy.get()) : opened,
                             copy ? sqlite3_errmsg(copy.get()) : "out of memory");
  }
  sqlite3_extended_result_codes(copy.get(), 1);
  // Each step commits on the copy: synced once at the end, not at every step.
  if (const int rc = sqlite3_exec(copy.get(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
      rc != SQLITE_OK) {
    detail::ThrowSqliteError(sqlite3_extended_errcode(copy.get()), sqlite3_errmsg(copy.get()));
  }
  sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", connection_->Handle(), "main");
  if (backup == nullptr) {
    detail::ThrowSqliteError(sqlite3_extended_errcode(copy.get()), sqlite3_errmsg(copy.get()));
  }
  int rc = SQLITE_OK;
  int waits = 0;
  do {
    rc = sqlite3_backup_step(backup, kPagesPerStep);
    const int total = sqlite3_backup_pagecount(backup);
    if (progress) progress(total - sqlite3_backup_remaining(backup), total);
    // Another connection holding a lock: wait as long as the engine's busy timeout.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (++waits > kMaxWaits) break;
      std::this_thread::sleep_for(kWait);
    }
  } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
  const int finished = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    const int code = finished != SQLITE_OK ? sqlite3_extended_errcode(copy.get()) : rc;
    detail::ThrowSqliteError(code, sqlite3_errstr(code));
  }
  SyncMainFile(copy.get());
}

bool Database::RestoreFrom(Database& copy,
                           const std::function<bool(int copied, int total)>& go_on) {
  if (!connection_ || !copy.connection_) throw EngineError(errors::kObjectInvalid);
  sqlite3* target = connection_->Handle();
  sqlite3_backup* backup =
      sqlite3_backup_init(target, "main", copy.connection_->Handle(), "main");
  if (backup == nullptr) connection_->Fail(sqlite3_errcode(target));
  int rc = SQLITE_OK;
  bool stopped = false;
  // The busy timeout is spent inside the step: a lock still held after it is a refusal.
  while (rc == SQLITE_OK) {
    rc = sqlite3_backup_step(backup, kPagesPerStep);
    if (rc != SQLITE_OK) break;
    if (go_on && !go_on(sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup),
                        sqlite3_backup_pagecount(backup))) {
      stopped = true;
      break;
    }
  }
  if (rc == SQLITE_DONE && go_on) {
    go_on(sqlite3_backup_pagecount(backup), sqlite3_backup_pagecount(backup));
  }
  // Unfinished, the target's write transaction is rolled back here.
  sqlite3_backup_finish(backup);
  if (stopped) return false;
  if (rc != SQLITE_DONE) {
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw EngineError(errors::kDatabaseLocked);
    connection_->Fail(rc);
  }
  return true;
}

}  // namespace kalimo
