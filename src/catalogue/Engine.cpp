#include "catalogue/Engine.h"

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "catalogue/BusyTimeout.h"
#include "catalogue/CatalogueHold.h"
#include "catalogue/EngineError.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/TextFold.h"
#include "catalogue/detail/Password.h"
#include "catalogue/detail/SqliteError.h"
#include "catalogue/detail/Statement.h"
#include "catalogue/detail/UntrustedFile.h"

namespace kalimo {

namespace {

namespace fs = std::filesystem;

// Marks files made by CreateDatabase, and writes the header so that a new
// database is never an empty file.
constexpr const char* kApplicationIdPragma = "PRAGMA application_id = 1263291727";

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// SQLite opens an empty or short file as a new database and finds a truncated
// one only when it reaches the missing pages: the header tells both at once.
void CheckDatabaseFile(const std::string& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    throw EngineError(errors::kCannotOpenFile);
  }
  if (!fs::exists(status)) throw EngineError(errors::kFileNotFound);
  if (!fs::is_regular_file(status)) throw EngineError(errors::kCannotOpenFile);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EngineError(errors::kCannotOpenFile);
  std::array<unsigned char, 100> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  if (in.bad()) throw EngineError(errors::kCannotOpenFile);
  if (in.gcount() < static_cast<std::streamsize>(header.size())) throw EngineError(errors::kNotADatabase);
  static const char kMagic[] = "SQLite format 3";
  if (!std::equal(kMagic, kMagic + 16, header.begin())) throw EngineError(errors::kNotADatabase);
  std::uint32_t page_size = (std::uint32_t{header[16]} << 8) | header[17];
  if (page_size == 1) page_size = 65536;
  if (page_size < 512 || (page_size & (page_size - 1)) != 0) throw EngineError(errors::kNotADatabase);
  std::uint32_t page_count = BigEndian32(&header[28]);
  bool count_valid = page_count != 0 && BigEndian32(&header[24]) == BigEndian32(&header[92]);
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw EngineError(errors::kCannotOpenFile);
  // After a crash the journal or write-ahead log still holds pages that SQLite
  // puts back on opening: the file alone may then look short.
  std::uintmax_t journal = fs::file_size(path + "-journal", ec);
  if (!ec && journal > 0) return;
  if (fs::exists(path + "-wal", ec)) return;
  if (size % page_size != 0) throw EngineError(errors::kNotADatabase);
  if (count_valid && size < std::uintmax_t{page_count} * page_size) throw EngineError(errors::kNotADatabase);
}

// SQLite's process-wide settings, made before its first use: no count of the
// memory in use, which takes a global lock at every allocation (about 5% of a
// merge). Refused once SQLite has started, as where a heap limit was set
// first (the fuzz targets): the count then stays, which only costs time.
void ConfigureSqliteOnce() {
  static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  static_cast<void>(configured);
}

// A negative cache_size is a size in KiB.
void SetPageCache(detail::Connection& connection, std::uint64_t bytes) {
  connection.Run("PRAGMA cache_size = -" + std::to_string(bytes / 1024));
}

std::shared_ptr<detail::Connection> OpenConnection(const std::string& path, int flags,
                                                   bool untrusted = false) {
  ConfigureSqliteOnce();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    detail::ThrowSqliteError(extended, message);
  }
  // Before the first statement, which reads the file's schema.
  if (untrusted) detail::HardenForUntrustedFile(db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, static_cast<int>(BusyTimeout().count()));
  detail::RegisterFoldFunction(db);
  auto connection = std::make_shared<detail::Connection>(db, path);
  connection->Run("PRAGMA foreign_keys = ON");
  SetPageCache(*connection, kPageCacheBytes);
  if (untrusted) {
    connection->Run("PRAGMA cell_size_check = ON");
    std::error_code ec;
    connection->ArmFuse(detail::FuseInstructions(fs::file_size(path, ec)));
  }
  return connection;
}

}  // namespace

Database Engine::OpenDatabase(const std::string& path, OpenOptions options,
                              const std::string& connect) {
  // Before any look at the file: closing a descriptor of it would drop the
  // hold's lock, which POSIX keeps per process and file.
  if (!options.untrusted) {
    if (std::optional<Database> held = CatalogueHold::Share(path)) {
      detail::CheckPassword(*held->connection_, detail::PasswordFromConnect(connect));
      return std::move(*held);
    }
  }
  CheckDatabaseFile(path);
  // Never SQLITE_OPEN_CREATE: a missing file must stay missing.
  const bool read_only = options.read_only || options.untrusted;
  int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  std::shared_ptr<detail::Connection> connection = OpenConnection(path, flags, options.untrusted);
  if (options.one_pass) SetPageCache(*connection, kOnePassPageCacheBytes);
  try {
    if (options.exclusive) connection->Run("PRAGMA locking_mode = EXCLUSIVE");
    // Reading the schema proves the file is a database we can read.
    detail::Statement probe = connection->Prepare("SELECT count(*) FROM sqlite_master");
    probe.Step();
  } catch (const EngineError& e) {
    if (e.Number() == errors::kDatabaseCorrupt) throw EngineError(errors::kNotADatabase);
    throw;
  }
  detail::CheckPassword(*connection, detail::PasswordFromConnect(connect));
  return Database(std::move(connection));
}

void Engine::PutTemporaryFilesBeside(const std::string& database_path) {
  std::error_code ec;
  const fs::path target = fs::canonical(database_path, ec);
  if (ec) return;
  if (sqlite3_initialize() != SQLITE_OK) throw EngineError(errors::kOutOfMemory);
  char* folder = sqlite3_mprintf("%s", target.parent_path().c_str());
  if (folder == nullptr) throw EngineError(errors::kOutOfMemory);
  // The unix layer reads the variable under this mutex when it names a temporary file.
  sqlite3_mutex* guard = sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_VFS1);
  sqlite3_mutex_enter(guard);
  sqlite3_free(sqlite3_temp_directory);
  sqlite3_temp_directory = folder;
  sqlite3_mutex_leave(guard);
}

Database Engine::CreateDatabase(const std::string& path, const std::string& password) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) throw EngineError(errors::kDatabaseExists);
  std::shared_ptr<detail::Connection> connection =
      OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  connection->Run(kApplicationIdPragma);
  if (!password.empty()) detail::SetPassword(*connection, password);
  return Database(std::move(connection));
}

}  // namespace kalimo
