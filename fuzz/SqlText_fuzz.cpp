// The engine's handling of SQL texts: any text handed to Execute or
// OpenRecordset is run or refused with an engine error, never anything else;
// the rewrites keep what they do not recognise; a value written as an SQL
// literal reads back exactly. Each input runs in a transaction that is rolled
// back, so the database stays as it was made.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/SqlLiteral.h"
#include "catalogue/detail/SqlText.h"
#include "sample/ReferenceLayout.h"

namespace {

using kalimo::Database;
using kalimo::Engine;
using kalimo::EngineError;
using kalimo::RecordsetType;
using kalimo::Value;

// Any SQL runs here, so each input gets a budget of work and memory: a query
// that would run for ever or fill the memory is stopped by SQLite. The budget
// counts calls of the progress handler (one per 1000 virtual machine steps),
// refilled for every input.
int budget = 0;

int Budget(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_progress_handler(db, 1000, [](void*) { return --budget < 0 ? 1 : 0; }, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
  return SQLITE_OK;
}

Database& Catalogue() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kalimo-fuzz-sql-" + std::to_string(getpid()) + ".mdb");
  static Database database = [] {
    sqlite3_hard_heap_limit64(256 << 20);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(Budget));
    std::filesystem::remove(path);
    Database db = Engine::CreateDatabase(path.string());
    kalimo::layout::CreateLayout(db, kalimo::layout::Layout::kCatalogue34);
    db.Execute("INSERT INTO Remedes ([Index Remede], [Nom Remede]) VALUES (1, 'Arnica'), (2, 'Bryone')");
    std::atexit([] { std::filesystem::remove(path); });
    return db;
  }();
  return database;
}

void CheckRewrites(const std::string& sql) {
  const std::string rewritten = kalimo::detail::RewriteDeleteFields(sql);
  if (rewritten != sql && !rewritten.ends_with(sql.substr(sql.size() - std::min<std::size_t>(sql.size(), 4)))) {
    std::abort();  // a rewrite only drops the field list: the text's end stays
  }
  for (const char* keyword : {"SELECT", "FROM", "WHERE"}) {
    if (auto at = kalimo::detail::FindTopLevelKeyword(sql, keyword)) {
      if (!kalimo::detail::EqualsNoCase(std::string_view(sql).substr(*at, std::string_view(keyword).size()), keyword)) {
        std::abort();
      }
    }
  }
}

// A text without NUL survives being written as a literal and read back.
void CheckLiteral(Database& db, const std::string& text) {
  if (text.find('\0') != std::string::npos) return;
  kalimo::Recordset row = db.OpenRecordset(
      "SELECT " + kalimo::SqlLiteral(Value(text)) + " AS v", RecordsetType::kSnapshot);
  if (row.Eof() || row.Field("v") != Value(text)) std::abort();
  kalimo::Recordset named = db.OpenRecordset(
      "SELECT 1 AS " + kalimo::detail::QuoteIdentifier(text.empty() ? "v" : text), RecordsetType::kSnapshot);
  if (named.Eof()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  const std::string sql(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckRewrites(sql);
  Database& db = Catalogue();
  budget = 200;
  db.BeginTrans();
  try {
    switch (mode) {
      case 0:
        db.Execute(sql);
        break;
      case 1: {
        kalimo::Recordset rs = db.OpenRecordset(sql, RecordsetType::kSnapshot);
        while (!rs.Eof()) rs.MoveNext();
        break;
      }
      case 2: {
        kalimo::Recordset rs = db.OpenRecordset(sql, RecordsetType::kDynaset);
        if (!rs.Eof()) (void)rs.FieldNames();
        break;
      }
    }
  } catch (const EngineError&) {
  }
  try {
    CheckLiteral(db, sql);
  } catch (const EngineError&) {
    std::abort();  // a literal of ours must always be valid SQL
  }
  // A statement of the input may have ended the transaction itself.
  try {
    if (db.InTransaction()) db.Rollback();
  } catch (const EngineError&) {
  }
  return 0;
}
