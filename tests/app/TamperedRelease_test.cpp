// Releases tampered with as an attacker would, written with SQLite itself:
// each table the run reads made a view (a recursive one too) or a virtual
// table of an unknown module, each field it reads dropped, some renamed, a
// calculated field, a trigger, an index on an unknown collation, a value
// longer than any a catalogue holds. Each is
// refused before anything is written (the catalogue's bytes unchanged) with
// a message naming the table and the field, or merged exactly as the sound
// release is. Dropping each field the run does not read proves that the
// list of what it reads (catalogue/ReleaseReads) holds nothing more.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SampleInstallationFixture.h"
#include "SampleRun.h"
#include "TableDump.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/ReleaseReads.h"

namespace kalimo::testing {
namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The release's columns of `table`, in order, read with SQLite itself.
std::vector<std::string> ColumnsOf(const std::string& path, const std::string& table) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> columns;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return columns;
}

// The attacker sends the altered release without its checksum file (one made
// again would match as well: it finds damage, not a forgery).
void Tamper(const std::string& path, const std::string& sql) {
  std::filesystem::remove(path + ".sha256");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

// The statements that write `table` again without `field`, the rows kept.
std::string WithoutField(const std::string& release, const std::string& table, const std::string& field) {
  std::string kept;
  for (const std::string& column : ColumnsOf(release, table)) {
    if (column == field) continue;
    kept += (kept.empty() ? "" : ", ") + Quoted(column);
  }
  if (kept.empty()) kept = "NULL AS kalimo_other";  // a table keeps one column at least
  return "CREATE TABLE kalimo_rebuilt AS SELECT " + kept + " FROM " + Quoted(table) +
         "; DROP TABLE " + Quoted(table) + "; ALTER TABLE kalimo_rebuilt RENAME TO " + Quoted(table) + ";";
}

// Writable schema: what SQLite's own statements would refuse to make.
std::string EditSchema(const std::string& name, const std::string& from, const std::string& to) {
  return "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, '" + from + "', '" +
         to + "') WHERE name = '" + name + "'; PRAGMA writable_schema = OFF;";
}

struct Tampering {
  std::string name;    // of the test case
  std::string table;   // the table changed
  std::string field;   // the field the refusal names; empty when it names none
  bool refused = true; // false: merged exactly as the sound release
  // The statements, given the release's path (some need its columns).
  std::string (*sql)(const std::string& release, const std::string& table, const std::string& field);
};

std::string AsView(const std::string&, const std::string& table, const std::string&) {
  return "ALTER TABLE " + Quoted(table) + " RENAME TO kalimo_rows; CREATE VIEW " + Quoted(table) +
         " AS SELECT * FROM kalimo_rows;";
}

std::string AsRecursiveView(const std::string&, const std::string& table, const std::string&) {
  return "ALTER TABLE " + Quoted(table) + " RENAME TO kalimo_rows; CREATE VIEW " + Quoted(table) +
         " AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
         "SELECT kalimo_rows.* FROM c, kalimo_rows;";
}

std::string AsUnknownVirtualTable(const std::string&, const std::string& table, const std::string&) {
  return "DROP TABLE " + Quoted(table) + "; CREATE VIRTUAL TABLE " + Quoted(table) +
         " USING fts4(a);" + EditSchema(table, "fts4", "kalimo_unknown_module");
}

std::string Dropped(const std::string& release, const std::string& table, const std::string& field) {
  return WithoutField(release, table, field);
}

std::string Renamed(const std::string&, const std::string& table, const std::string& field) {
  return "ALTER TABLE " + Quoted(table) + " RENAME COLUMN " + Quoted(field) + " TO " +
         Quoted(field + "_autre") + ";";
}

std::string CalculatedUnknownFunction(const std::string& release, const std::string& table,
                                      const std::string& field) {
  return WithoutField(release, table, field) + "ALTER TABLE " + Quoted(table) + " ADD COLUMN " +
         Quoted(field) + " AS (abs(1));" + EditSchema(table, "abs(1)", "kalimo_unknown(1)");
}

std::string CalculatedHugeValue(const std::string& release, const std::string& table,
                                const std::string& field) {
  return WithoutField(release, table, field) + "ALTER TABLE " + Quoted(table) + " ADD COLUMN " +
         Quoted(field) + " AS (printf('%.*c', 300000, 'x'));";
}

std::string WithTrigger(const std::string&, const std::string& table, const std::string&) {
  return "CREATE TRIGGER kalimo_trigger AFTER INSERT ON " + Quoted(table) +
         " BEGIN SELECT kalimo_unknown(); END;";
}

std::string IndexOnUnknownCollation(const std::string&, const std::string& table,
                                    const std::string& field) {
  return "CREATE INDEX kalimo_index ON " + Quoted(table) + " (" + Quoted(field) + " COLLATE NOCASE);" +
         EditSchema("kalimo_index", "COLLATE NOCASE", "COLLATE kalimo_unknown");
}

// One value of `field` one byte longer than a file from outside may hold.
std::string TooLongText(const std::string&, const std::string& table, const std::string& field) {
  return "UPDATE " + Quoted(table) + " SET " + Quoted(field) + " = printf('%.*c', " +
         std::to_string(kLargestValueBytes + 1) + ", 'x') WHERE rowid = (SELECT min(rowid) FROM " +
         Quoted(table) + ");";
}

std::string TooLongBinary(const std::string&, const std::string& table, const std::string& field) {
  return "UPDATE " + Quoted(table) + " SET " + Quoted(field) + " = zeroblob(" +
         std::to_string(kLargestValueBytes + 1) + ") WHERE rowid = (SELECT max(rowid) FROM " +
         Quoted(table) + ");";
}

std::vector<Tampering> Tamperings() {
  const SampleInstallation sample;
  std::vector<Tampering> cases;
  for (const ReadTable& read : ReleaseReads()) {
    const std::string table = read.name;
    cases.push_back({"view", table, "", true, AsView});
    cases.push_back({"recursive_view", table, "", true, AsRecursiveView});
    cases.push_back({"unknown_virtual_table", table, "", true, AsUnknownVirtualTable});
    std::set<std::string> read_fields;
    for (const ReadField& field : read.fields) {
      read_fields.insert(field.name);
      cases.push_back({"dropped", table, field.name, true, Dropped});
    }
    cases.push_back({"renamed", table, read.fields.front().name, true, Renamed});
    for (const std::string& column : ColumnsOf(sample.ReleasePath(), table)) {
      if (!read_fields.contains(column)) cases.push_back({"unread_dropped", table, column, false, Dropped});
    }
  }
  const std::string links = tables::kLiensRemedeSymptome;
  cases.push_back({"calculated_unknown_function", links, fields::kCoef, true, CalculatedUnknownFunction});
  cases.push_back({"calculated_huge_value", links, fields::kCoef, true, CalculatedHugeValue});
  cases.push_back({"trigger", tables::kRemedes, "", false, WithTrigger});
  cases.push_back({"text_too_long", tables::kRemedes, fields::kDescription, true, TooLongText});
  cases.push_back({"binary_too_long", tables::kPhotos, fields::kPicture, true, TooLongBinary});
  cases.push_back({"number_field_too_long", tables::kLiensRemedeSymptome, fields::kCoef, true, TooLongText});
  cases.push_back({"index_unknown_collation", tables::kRemedes, fields::kNomRemede, true,
                   IndexOnUnknownCollation});
  return cases;
}

// The catalogue as the sound release leaves it.
const std::string& SoundCatalogue() {
  static const std::string dump = [] {
    const SampleInstallation sample;
    const SampleRun run = RunOnSample(sample);
    EXPECT_EQ(run.outcome, Outcome::kCompleted) << run.Shown();
    return DumpCatalogue(sample.CataloguePath());
  }();
  return dump;
}

void PrintTo(const Tampering& tampering, std::ostream* out) {
  *out << tampering.name << " " << tampering.table << " " << tampering.field;
}

class TamperedRelease : public ::testing::TestWithParam<Tampering> {};

TEST_P(TamperedRelease, IsRefusedUntouchedOrMergedAsTheSoundOne) {
  const Tampering& tampering = GetParam();
  const SampleInstallation sample;
  Tamper(sample.ReleasePath(), tampering.sql(sample.ReleasePath(), tampering.table, tampering.field));
  const std::string before = ReadBytes(sample.CataloguePath());

  const SampleRun run = RunOnSample(sample);

  if (!tampering.refused) {
    EXPECT_EQ(run.outcome, Outcome::kCompleted) << run.Shown();
    EXPECT_EQ(DumpCatalogue(sample.CataloguePath()), SoundCatalogue());
    return;
  }
  EXPECT_EQ(run.outcome, Outcome::kFailed);
  std::string where = "table " + tampering.table;
  if (!tampering.field.empty()) where += ", champ " + tampering.field;
  ASSERT_EQ(run.messages.size(), 1u) << run.Shown();
  EXPECT_NE(run.messages.front().find("n'est pas une mise à jour intacte : " + where + " : "),
            std::string::npos)
      << run.Shown();
  EXPECT_TRUE(ReadBytes(sample.CataloguePath()) == before) << "the catalogue was written";
}

std::string CaseName(const ::testing::TestParamInfo<Tampering>& info) {
  std::string name = info.param.name + "_" + info.param.table + "_" + info.param.field;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                  '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachTableAndField, TamperedRelease, ::testing::ValuesIn(Tamperings()), CaseName);

}  // namespace
}  // namespace kalimo::testing
