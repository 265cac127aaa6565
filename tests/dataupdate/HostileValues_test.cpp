// Hostile values in the release database: quotes, brackets, wildcards, NUL,
// invalid UTF-8, 100k characters, SQL fragments, numbers out of range,
// fractions, texts and blobs in number fields, Null keys and keys the
// catalogue already holds, put into each table and field kind the data
// update carries. Each value is stored exactly or refused by the field's
// rules as the step's mode says: never rounded onto another row, never run.
//
// The release is written by SQLite itself (as another tool would write it),
// so it holds values our engine would refuse; the catalogue is read back the
// same way, type and bytes.
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "FailingVfs.h"
#include "TableDump.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/EngineError.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

// ---- Raw SQLite access, beside the engine ----

class RawDatabase {
 public:
  explicit RawDatabase(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
  }
  ~RawDatabase() { sqlite3_close(db_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Runs `sql` with `values` bound in order; the rows' values.
  std::vector<std::vector<Value>> Query(const std::string& sql, const std::vector<Value>& values = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_) + (": " + sql));
    }
    for (int i = 0; i < static_cast<int>(values.size()); ++i) Bind(stmt, i + 1, values[i]);
    std::vector<std::vector<Value>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::vector<Value> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) row.push_back(Column(stmt, c));
      rows.push_back(std::move(row));
    }
    const std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (!error.empty()) throw std::runtime_error(error + ": " + sql);
    return rows;
  }

 private:
  static void Bind(sqlite3_stmt* stmt, int i, const Value& v) {
    if (v.IsNull()) {
      sqlite3_bind_null(stmt, i);
    } else if (v.IsInteger()) {
      sqlite3_bind_int64(stmt, i, v.AsInteger());
    } else if (v.IsDouble()) {
      sqlite3_bind_double(stmt, i, v.AsDouble());
    } else if (v.IsText()) {
      const std::string text = v.AsText();
      sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else {
      const Bytes bytes = v.AsBytes();
      sqlite3_bind_blob(stmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
  }
  static Value Column(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
      case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt, c));
      case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        return Value(std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
      }
      case SQLITE_BLOB: {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c));
        return Value(Bytes(p, p + sqlite3_column_bytes(stmt, c)));
      }
      default: return Value();
    }
  }
  sqlite3* db_ = nullptr;
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// ---- The values ----

// What a field of each kind holds after the value is set, or nothing when the
// field's rules refuse it.
struct Hostile {
  std::string name;
  Value raw;
  std::optional<std::string> as_text;    // text and long-text fields
  std::optional<std::int64_t> as_number; // integer fields, before the range check
  std::optional<Bytes> as_bytes;         // long binary fields
};

std::vector<Hostile> HostileValues() {
  const auto text = [](std::string name, std::string s) {
    return Hostile{std::move(name), Value(s), s, std::nullopt, Bytes(s.begin(), s.end())};
  };
  const auto number = [](std::string name, std::int64_t n) {
    return Hostile{std::move(name), Value(n), std::to_string(n), n, std::nullopt};
  };
  const auto fraction = [](std::string name, double d, std::string as_text) {
    return Hostile{std::move(name), Value(d), std::move(as_text), std::nullopt, std::nullopt};
  };
  std::string hundred_k;
  for (int i = 0; i < 100000; ++i) hundred_k += i % 2 ? "é" : "x";
  const Bytes binary = {0, 1, 2, 0xFF, 0, 'x'};
  std::vector<Hostile> values = {
      text("quotes", "O'Brien \"le \"\" vieux\" ''"),
      text("brackets", "[Nom Labo]] [Remedes]"),
      text("percent", "100% naturel %"),
      text("star", "*"),
      text("hash", "#1/1/2000#"),
      text("nul inside", std::string("avant\0après", 12)),
      text("invalid UTF-8", "\xFF\xFE\x80 \xC3"),
      text("SQL fragment", "x'); DELETE FROM Remedes; --"),
      text("SQL condition", "' OR '1'='1"),
      text("100k characters", hundred_k),
      text("number as text", "12abc"),
      number("whole number", 12),
      number("negative", -7),
      number("largest 32-bit", 2147483647),
      number("beyond 32 bits", 2147483648),
      number("2^32 + 100", 4294967396),
      number("2^40", 1099511627776),
      number("beyond 16 bits", 40000),
      fraction("fraction 100.5", 100.5, "100.5"),
      fraction("fraction 5.5", 5.5, "5.5"),
      fraction("fraction -0.5", -0.5, "-0.5"),
      {"blob", Value(binary), std::nullopt, std::nullopt, binary},
      {"Null", Value(), std::nullopt, std::nullopt, std::nullopt},
  };
  return values;
}

// ---- The tables ----

enum class Kind { kLong, kShort, kText, kMemo, kBinary };

// How the step treats a value the catalogue refuses.
enum class Mode {
  kUnguarded,  // the data update ends with the error; the row is not written
  kTolerant,   // the field keeps its default and the row is written, the run goes on;
               // a row whose key is refused is left out
};

struct HostileField {
  std::string name;
  Kind kind;
  int size = 0;  // characters of a text field
};

struct HostileTable {
  std::string table;
  std::string key;
  Mode mode;
  FieldValues row;  // a release row the step writes, with a key no catalogue row has
  std::vector<HostileField> fields;
  // What the step writes in place of an empty value, by field.
  FieldValues empty_replaced;
  // The step looks the key up unguarded with the key as a number: a key that
  // is no number (a text, a blob, Null) ends the data update there.
  bool unguarded_numeric_lookup = false;
  // Rows the step needs in both databases, and catalogue rows keyed near the
  // hostile keys (100, 6) that must stay as they are.
  void (*prepare)(Database& catalogue, Database& release);
};

std::vector<HostileTable> HostileTables() {
  return {
      {t::kLabos, f::kNomLabo, Mode::kUnguarded,
       {{f::kNomLabo, "Hostile"}, {f::kAdresseLabo, "Rue"}},
       {{f::kNomLabo, Kind::kText, 50}, {f::kAdresseLabo, Kind::kText, 255}, {f::kImageLabo, Kind::kBinary}},
       {},
       false,
       [](Database& catalogue, Database&) {
         InsertRow(catalogue, t::kLabos, {{f::kNomLabo, "Velmont"}, {f::kAdresseLabo, "Lyon"}});
       }},
      {t::kRoot, f::kIndexRoot, Mode::kTolerant,
       {{f::kIndexRoot, 900}, {f::kNomRoot, "R"}, {f::kType, 1}},
       {{f::kIndexRoot, Kind::kLong}, {f::kNomRoot, Kind::kText, 50}, {f::kType, Kind::kShort}},
       {},
       false,
       [](Database& catalogue, Database&) {
         InsertRows(catalogue, t::kRoot, {f::kIndexRoot, f::kNomRoot, f::kType}, {{100, "Cent", 1}, {6, "Six", 1}});
       }},
      {t::kRemedes, f::kIndexRemede, Mode::kUnguarded,
       {{f::kIndexRemede, 900}, {f::kIndexGroupeRem, 1}, {f::kNomRemede, "N"}, {f::kNomLabo, "Velmont"}},
       {{f::kIndexRemede, Kind::kLong}, {f::kNomRemede, Kind::kText, 100}, {f::kDescription, Kind::kMemo}},
       {},
       false,
       [](Database& catalogue, Database& release) {
         InsertRow(release, t::kGroupeDeRemedes,
                   {{f::kIndexGroupeRem, 1}, {f::kNomGroupeRem, "G"}, {f::kIndexRoot, 1}, {f::kIndexParent, 0}});
         InsertRow(release, t::kLabos, {{f::kNomLabo, "Velmont"}});
         InsertRow(catalogue, t::kLabos, {{f::kNomLabo, "Velmont"}});
         InsertRows(catalogue, t::kRemedes, {f::kIndexRemede, f::kIndexGroupeRem, f::kNomRemede},
                    {{100, 1, "Cent"}, {6, 1, "Six"}});
       }},
      {t::kLiensRemedeSymptome, f::kIndexRemede, Mode::kTolerant,
       {{f::kIndexRemede, 900}, {f::kIndexSymptome, 1}, {f::kCoef, 1}},
       {{f::kIndexRemede, Kind::kLong}, {f::kCoef, Kind::kShort}},
       {},
       false,
       [](Database& catalogue, Database&) {
         InsertRows(catalogue, t::kLiensRemedeSymptome, {f::kIndexRemede, f::kIndexSymptome, f::kCoef},
                    {{100, 1, 1}, {6, 1, 1}});
       }},
      {t::kPhotos, f::kPictureIndex, Mode::kTolerant,
       {{f::kPictureIndex, 900}, {f::kPictureName, "P"}, {f::kExtension, "bmp"}, {f::kPicture, Bytes{1, 2}}},
       {{f::kPictureIndex, Kind::kLong}, {f::kExtension, Kind::kText, 8}, {f::kPicture, Kind::kBinary}},
       {},
       false,
       [](Database& catalogue, Database&) {
         InsertRows(catalogue, t::kPhotos, {f::kPictureIndex, f::kPictureName}, {{100, "Cent"}, {6, "Six"}});
       }},
      {t::kProfilNutri, f::kIndex, Mode::kTolerant,
       {{f::kIndex, 30}, {f::kNomProfil, "P"}, {f::kAgeMin100, 1}, {f::kDetail, "d"}},
       {{f::kIndex, Kind::kShort}, {f::kNomProfil, Kind::kText, 64}, {f::kAgeMin100, Kind::kShort},
        {f::kDetail, Kind::kMemo}},
       {{f::kNomProfil, ""}, {f::kAgeMin100, 0}, {f::kDetail, ""}},
       true,
       [](Database& catalogue, Database&) {
         InsertRows(catalogue, t::kProfilNutri, {f::kIndex, f::kNomProfil}, {{100, "Cent"}, {6, "Six"}});
       }},
  };
}

// The value a field of `field`'s kind holds after `value` is set, or nothing.
std::optional<Value> Stored(const HostileField& field, const Hostile& value) {
  if (value.raw.IsNull()) return Value();
  switch (field.kind) {
    case Kind::kLong:
    case Kind::kShort: {
      if (!value.as_number) return std::nullopt;
      const std::int64_t limit = field.kind == Kind::kLong ? 2147483647 : 32767;
      if (*value.as_number > limit || *value.as_number < -limit - 1) return std::nullopt;
      return Value(*value.as_number);
    }
    case Kind::kText:
    case Kind::kMemo: {
      if (!value.as_text) return std::nullopt;
      std::size_t characters = 0;
      for (unsigned char c : *value.as_text) characters += (c & 0xC0) != 0x80;
      if (field.kind == Kind::kText && characters > static_cast<std::size_t>(field.size)) return std::nullopt;
      return Value(*value.as_text);
    }
    case Kind::kBinary:
      if (!value.as_bytes) return std::nullopt;
      return Value(*value.as_bytes);
  }
  return std::nullopt;
}

// The catalogue's rows of `table` other than those keyed `key`, dumped.
std::string OtherRows(const std::string& path, const HostileTable& table, const Value& key) {
  RawDatabase raw(path);
  std::string dump;
  for (const auto& row : raw.Query("SELECT * FROM " + Quoted(table.table) + " WHERE " + Quoted(table.key) +
                                       " IS NOT ? ORDER BY rowid",
                                   {key})) {
    for (const Value& v : row) dump += v.ToString() + " | ";
    dump += "\n";
  }
  return dump;
}

struct CaseResult {
  bool completed = false;
  std::optional<int> error;  // the engine error that ended the data update
};

// One value in one field; false when the release itself cannot hold it (a
// key the release declares NOT NULL), so there is nothing to carry.
bool CheckOneCase(const HostileTable& table, const HostileField& field, const Hostile& value) {
  FreshInstallation installation;
  table.prepare(installation.Catalogue(), installation.Release());
  installation.release_->Close();
  installation.release_.reset();
  FieldValues row = table.row;
  for (auto& [name, v] : row) {
    if (name == field.name) v = value.raw;
  }
  if (std::none_of(row.begin(), row.end(), [&](const auto& p) { return p.first == field.name; })) {
    row.emplace_back(field.name, value.raw);
  }
  std::string names, marks;
  std::vector<Value> values;
  for (const auto& [name, v] : row) {
    names += (names.empty() ? "" : ", ") + Quoted(name);
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(v);
  }
  try {
    RawDatabase release(installation.release_path_);
    release.Query("INSERT INTO " + Quoted(table.table) + " (" + names + ") VALUES (" + marks + ")", values);
  } catch (const std::runtime_error& error) {
    if (std::string(error.what()).starts_with("NOT NULL constraint failed") && value.raw.IsNull()) return false;
    throw;
  }
  Value key;
  for (const auto& [name, v] : row) {
    if (name == table.key) key = v;
  }
  installation.catalogue_->Close();
  const std::string others_before = OtherRows(installation.catalogue_path_, table, key);

  CaseResult result;
  try {
    result.completed = installation.Run();
  } catch (const EngineError& error) {
    result.error = error.Number();
  }

  RawDatabase catalogue(installation.catalogue_path_);
  const auto found = catalogue.Query("SELECT " + Quoted(field.name) + " FROM " + Quoted(table.table) + " WHERE " +
                                         Quoted(table.key) + " IS ?",
                                     {key});
  // Never rounded onto another row, never run as SQL: the other rows stay.
  EXPECT_EQ(OtherRows(installation.catalogue_path_, table, key), others_before);

  const bool is_key = field.name == table.key;
  std::optional<Value> expected = Stored(field, value);
  if (is_key && expected && expected->IsNull()) expected.reset();  // a Null key is never written
  for (const auto& [name, replacement] : table.empty_replaced) {
    if (name == field.name && expected && expected->IsNull()) expected = replacement;
  }
  if (expected) {
    EXPECT_TRUE(result.completed) << (result.error ? "error " + std::to_string(*result.error) : "failed");
    EXPECT_EQ(found.size(), 1u) << "the row is missing";
    if (found.size() != 1) return true;
    EXPECT_EQ(found[0][0], *expected) << found[0][0].ToString().substr(0, 80);
    return true;
  }
  if (is_key || table.mode == Mode::kUnguarded) {
    EXPECT_TRUE(found.empty()) << "a refused value was written: " << found[0][0].ToString().substr(0, 80);
  } else {
    EXPECT_EQ(found.size(), 1u) << "a refused field keeps its default, the row is written";
    if (found.size() != 1) return true;
    EXPECT_TRUE(found[0][0].IsNull()) << found[0][0].ToString().substr(0, 80);
  }
  // A Null key is passed over by every step, unless the step looks it up as
  // a number; other refusals follow the mode.
  const bool no_number = !value.raw.IsInteger() && !value.raw.IsDouble();
  if (is_key && table.unguarded_numeric_lookup && no_number) {
    EXPECT_FALSE(result.completed) << "a key that is no number ends the data update at its lookup";
  } else if (table.mode == Mode::kUnguarded && !(is_key && value.raw.IsNull())) {
    EXPECT_FALSE(result.completed) << "a refused row in an unguarded step must end the data update";
  } else {
    EXPECT_TRUE(result.completed) << (result.error ? "error " + std::to_string(*result.error) : "failed");
  }
  return true;
}

// The tables and values, made once per process: a case names its table and
// field by place, so that registering the cases copies no value.
const std::vector<HostileTable>& AllTables() {
  static const std::vector<HostileTable> tables = HostileTables();
  return tables;
}
const std::vector<Hostile>& AllValues() {
  static const std::vector<Hostile> values = HostileValues();
  return values;
}

// One field of one table, which every hostile value is put into in turn.
struct HostileCase {
  std::size_t table;
  std::size_t field;

  const HostileTable& TheTable() const { return AllTables()[table]; }
  const HostileField& TheField() const { return TheTable().fields[field]; }
};

std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  for (std::size_t table = 0; table < AllTables().size(); ++table) {
    for (std::size_t field = 0; field < AllTables()[table].fields.size(); ++field) {
      cases.push_back({table, field});
    }
  }
  return cases;
}

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.TheTable().table << "." << c.TheField().name;
}

// Table and field, with every other character an underscore.
std::string CaseName(const ::testing::TestParamInfo<HostileCase>& info) {
  std::string name = info.param.TheTable().table + "_" + info.param.TheField().name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class EveryHostileValue : public ::testing::TestWithParam<HostileCase> {};

// The values of one field in one process: its installations are copies of
// one the fixture made once, not one made per value.
TEST_P(EveryHostileValue, IsStoredExactlyOrRefusedByTheFieldsRules) {
  // Every file goes through the shim, which skips real syncs: no durability needed.
  const FailingVfs no_syncs;
  const HostileCase& c = GetParam();
  for (const Hostile& value : AllValues()) {
    SCOPED_TRACE(value.name);
    // A Null the release's key refuses is passed over: there is nothing to carry.
    CheckOneCase(c.TheTable(), c.TheField(), value);
  }
}

INSTANTIATE_TEST_SUITE_P(HostileValues, EveryHostileValue, ::testing::ValuesIn(HostileCases()), CaseName);

// The withdrawal deletes the remedy whose key equals the listed number, and
// no other: a fraction, a number beyond 32 bits, a text or a blob deletes nothing.
TEST(HostileValues, WithdrawalDeletesOnlyTheRemedyListedExactly) {
  const FailingVfs no_syncs;
  FreshInstallation installation;
  InsertRows(installation.Catalogue(), t::kRemedes, {f::kIndexRemede, f::kNomRemede},
             {{100, "Cent"}, {6, "Six"}, {7, "Sept"}, {0, "Zéro"}});
  installation.release_->Close();
  installation.release_.reset();
  {
    RawDatabase release(installation.release_path_);
    // The release's key refuses a second equal value; these differ as SQLite stores them.
    for (const Value& listed : {Value(100.5), Value(5.5), Value(-0.5), Value(std::int64_t{4294967396}),
                                Value(std::int64_t{4294967302}), Value("100 OR 1=1"), Value("6; --"),
                                Value(Bytes{'7'}), Value(), Value(7)}) {
      release.Query("INSERT INTO RemedesSupprimer (\"Index Remede\") VALUES (?)", {listed});
    }
  }
  installation.catalogue_->Close();
  ASSERT_TRUE(installation.Run());
  EXPECT_EQ(installation.Dump("SELECT [Index Remede], [Nom Remede] FROM Remedes ORDER BY [Index Remede]"),
            "0 | 'Zéro'\n"
            "6 | 'Six'\n"
            "100 | 'Cent'\n");
}

}  // namespace
}  // namespace kalimo::testing
