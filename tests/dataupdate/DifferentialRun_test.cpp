// The differential run: generated catalogues and releases (from a seed), each
// run through the plain path and through the fast paths; both must end with
// the same catalogue (every table, sorted), the same account, the same outcome
// and the same transcript of what the person saw.
//
// The kinds: repeated link pairs, keys in other forms (texts the integer field
// reads as numbers, '+-2651', fractions, Nulls, numbers out of range), texts in
// INTEGER columns, names of other letter cases, catalogue triggers (RAISE
// IGNORE and FAIL, triggers that write links or remove sub-groups, update
// triggers), CHECK constraints, ON CONFLICT clauses on the links' keys and on
// unique names of roots, groups, sub-groups, symptoms and laboratories (with
// roots and sub-groups of one another's names), tables without their
// key, a text key, a unique index on one key field, a release read through a
// covering index, windows and chunks of every size, the whole table sorted
// first or a window at a time; re-filed remedies and groups whose keys come in
// those forms, present or not, their roots missing, refused or ignored.
//
// KALIMO_DIFFERENTIAL_SEED and KALIMO_DIFFERENTIAL_CASES choose another seed
// and number of cases (scripts/differential.sh runs many).
#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "TableDump.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/EngineError.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return otherwise;
  return std::strtoull(text, nullptr, 10);
}

// Draws from one seed; the same seed gives the same cases on any machine.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : engine_(seed) {}

  // 0 .. n-1
  int Pick(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  // A key as a release may hold it: mostly small whole numbers that meet one
  // another, sometimes in another form.
  Value Key(int range) {
    const int n = 1 + Pick(range);
    switch (Pick(key_forms)) {  // mostly plain numbers: a window with none refused goes the fast way
      case 0: return Value(static_cast<double>(n));        // 5.0
      case 1: return Value(n + 0.5);                        // a fraction
      case 2: return Value(std::to_string(n));              // '5'
      case 3: return Value("+-" + std::to_string(n));       // '+-5'
      case 4: return Value(" " + std::to_string(n));        // ' 5'
      case 5: return Value("x");
      case 6: return Value();
      case 7: return Value(std::int64_t{1} << 40);          // beyond 32 bits
      case 8: return Value(-n);
      default: return Value(n);
    }
  }

  Value Coef() {
    switch (Pick(30)) {
      case 0: return Value();
      case 1: return Value(70000);  // beyond 16 bits
      case 2: return Value("3");
      case 3: return Value("abc");
      case 4: return Value(2.5);
      default: return Value(Pick(20));
    }
  }

  // One key in `key_forms` is drawn in each of the forms other than a plain number.
  int key_forms = 60;

  Value Name(const std::vector<const char*>& names) { return Value(names[static_cast<std::size_t>(Pick(static_cast<int>(names.size())))]); }

 private:
  std::mt19937_64 engine_;
};

struct LinkTable {
  const char* name;
  const char* first;
  const char* second;
};

const LinkTable kLinkTables[] = {{t::kLiensRemedeSymptome, f::kIndexRemede, f::kIndexSymptome},
                                 {t::kLiensSympLoc, f::kIndexLoc, f::kIndexSymptome},
                                 {t::kLiensRemLoc, f::kIndexLoc, f::kIndexRemede}};

std::string Quoted(const std::string& name) { return "[" + name + "]"; }

void Insert(Database& database, const std::string& table, const std::vector<std::string>& fields,
            const std::vector<Value>& values) {
  std::string names;
  std::string marks;
  for (const std::string& field : fields) {
    names += (names.empty() ? "" : ", ") + Quoted(field);
    marks += marks.empty() ? "?" : ", ?";
  }
  database.Execute("INSERT OR IGNORE INTO " + Quoted(table) + " (" + names + ") VALUES (" + marks + ")",
                   values);
}

// The catalogue's link table made again in one of the forms a catalogue
// from elsewhere may have; `kinds` names what was chosen. The trigger to
// create once the table is filled, if any.
std::string CatalogueLinks(Generator& g, Database& catalogue, const LinkTable& links, std::string& kinds) {
  const int form = g.Pick(13);
  if (form >= 11) return {};  // the reference layout
  std::string first_type = "INTEGER";
  std::string check;
  std::string key = ", PRIMARY KEY (" + Quoted(links.first) + ", " + Quoted(links.second) + ")";
  std::string trigger;
  const std::string table = Quoted(links.name);
  const std::string suffix = std::to_string(&links - kLinkTables);  // trigger names are the schema's
  switch (form) {
    case 0: key += " ON CONFLICT REPLACE"; break;
    case 1: key += " ON CONFLICT ROLLBACK"; break;
    case 2: key += " ON CONFLICT IGNORE"; break;
    case 3: key += " ON CONFLICT FAIL"; break;
    case 4: key.clear(); break;
    case 5: check = " CHECK (Coef < 15)"; break;
    case 6:
      trigger = "CREATE TRIGGER Ignore4_" + suffix + " BEFORE INSERT ON " + table +
                " WHEN NEW.Coef = 4 BEGIN SELECT RAISE(IGNORE); END";
      break;
    case 7:
      trigger = "CREATE TRIGGER Echec5_" + suffix + " BEFORE INSERT ON " + table +
                " WHEN NEW.Coef = 5 BEGIN SELECT RAISE(FAIL, 'cinq'); END";
      break;
    case 8:
      trigger = "CREATE TRIGGER Derive_" + suffix + " AFTER INSERT ON " + table + " WHEN NEW." + Quoted(links.first) +
                " = 2 BEGIN INSERT OR IGNORE INTO " + table + " (" + Quoted(links.first) + ", " +
                Quoted(links.second) + ", Coef) VALUES (1, 5, 0); END";
      break;
    case 9: first_type = "VARCHAR(10) COLLATE NOCASE"; break;
    case 10: key = ", UNIQUE (" + Quoted(links.first) + ")"; break;
  }
  kinds += std::string(" ") + links.name + ":" + std::to_string(form);
  catalogue.Execute("DROP TABLE " + table);
  catalogue.Execute("CREATE TABLE " + table + " (" + Quoted(links.first) + " " + first_type +
                    " NOT NULL, " + Quoted(links.second) + " INTEGER NOT NULL, Coef SMALLINT" +
                    check + key + ")");
  return trigger;
}

void FillLinks(Generator& g, DataUpdateTest& test, std::string& kinds) {
  for (const LinkTable& links : kLinkTables) {
    const std::string trigger = CatalogueLinks(g, test.Catalogue(), links, kinds);
    const std::vector<std::string> fields = {links.first, links.second, f::kCoef};
    for (int row = g.Pick(4); row > 0; --row) {
      Insert(test.Catalogue(), links.name, fields, {1 + g.Pick(4), 1 + g.Pick(6), g.Pick(9)});
    }
    if (!trigger.empty()) test.Catalogue().Execute(trigger);
    const std::string table = Quoted(links.name);
    bool covered = false;
    if (g.Chance(70)) {
      // Without its key the release can repeat a pair; read through a
      // covering index, in another order than its rows'.
      test.Release().Execute("DROP TABLE " + table);
      covered = g.Chance(30);
      test.Release().Execute("CREATE TABLE " + table + " (" + Quoted(links.first) + " INTEGER, " +
                             Quoted(links.second) + " INTEGER, Coef SMALLINT" +
                             (covered ? ", Notes TEXT" : "") + ")");
      if (covered) {
        test.Release().Execute("CREATE INDEX Couvrant" + std::to_string(&links - kLinkTables) + " ON " + table + " (" + Quoted(links.second) +
                               ", Coef, " + Quoted(links.first) + ")");
        kinds += " covered";
      }
    }
    for (int row = g.Pick(30); row > 0; --row) {
      Insert(test.Release(), links.name, fields, {g.Key(4), g.Key(6), g.Coef()});
    }
    // Long notes: the narrower index is the cheaper way to read the links.
    if (covered) test.Release().Execute("UPDATE " + table + " SET Notes = printf('%.2000c', 'n')");
  }
}

void FillLaboratories(Generator& g, DataUpdateTest& test, std::string& kinds) {
  const std::vector<const char*> names = {"abc", "ABC", "Abc", "Velmont", "VELMONT", "Fantôme", "éa", "ÉA"};
  const std::vector<const char*> addresses = {"Lyon", "Paris", ""};
  const std::vector<std::string> fields = {f::kNomLabo, f::kAdresseLabo};
  for (int row = g.Pick(4); row > 0; --row) {
    Insert(test.Catalogue(), t::kLabos, fields, {g.Name(names), g.Name(addresses)});
  }
  for (int row = g.Pick(6); row > 0; --row) {
    Insert(test.Release(), t::kLabos, fields, {g.Name(names), g.Name(addresses)});
  }
  if (g.Chance(25)) {
    test.Catalogue().Execute("CREATE TRIGGER Fantome BEFORE INSERT ON Labos WHEN NEW.[Nom Labo] = "
                             "'Fantôme' BEGIN SELECT RAISE(IGNORE); END");
    kinds += " labos:ignore";
  }
  if (g.Chance(15)) {
    test.Catalogue().Execute("CREATE TRIGGER FigeLabos BEFORE UPDATE ON Labos WHEN OLD.[Adresse Labo] = "
                             "'Paris' BEGIN SELECT RAISE(ABORT, 'figé'); END");
    kinds += " labos:update";
  }
}

// A unique index of the catalogue's own on a name field, and the conflict
// clause it names: REPLACE deletes the row that held the name.
struct NameConflict {
  const char* table;
  const char* field;
};

const NameConflict kNameConflicts[] = {{t::kRoot, f::kNomRoot},
                                       {t::kSousGroupeDeSymptomes, f::kNomSousGroupeSymp},
                                       {t::kGroupeDeSymptomes, f::kNomGroupeSymp},
                                       {t::kSymptomes, f::kNomSymptome},
                                       {t::kLabos, f::kAdresseLabo}};

// The empty catalogue table made again with a unique name of the conflict
// clause `clause`, its indexes as they were.
void AddNameConflict(Database& catalogue, const NameConflict& conflict, const std::string& clause) {
  std::string table_sql;
  std::vector<std::string> index_sqls;
  Recordset schema = catalogue.OpenRecordset(
      "SELECT type, sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL ORDER BY type DESC",
      RecordsetType::kSnapshot, {Value(conflict.table)});
  for (; !schema.Eof(); schema.MoveNext()) {
    if (schema.Field("type").AsText() == "table") {
      table_sql = schema.Field("sql").AsText();
    } else {
      index_sqls.push_back(schema.Field("sql").AsText());
    }
  }
  schema.Close();
  ASSERT_FALSE(table_sql.empty()) << conflict.table;
  table_sql.insert(table_sql.rfind(')'), ", UNIQUE (" + Quoted(conflict.field) + ") ON CONFLICT " + clause);
  catalogue.Execute("DROP TABLE " + Quoted(conflict.table));
  catalogue.Execute(table_sql);
  for (const std::string& index_sql : index_sqls) catalogue.Execute(index_sql);
}

// Conflict clauses of the catalogue's own on unique names, drawn apart: the
// fast paths must leave to the plain way what a REPLACE deletes behind them.
void AddNameConflicts(Generator& apart, DataUpdateTest& test, std::string& kinds) {
  const char* const clauses[] = {"REPLACE", "REPLACE", "IGNORE", "FAIL", "ROLLBACK", "ABORT"};
  for (const NameConflict& conflict : kNameConflicts) {
    if (!apart.Chance(30)) continue;
    const char* clause = clauses[apart.Pick(6)];
    AddNameConflict(test.Catalogue(), conflict, clause);
    kinds += std::string(" ") + conflict.table + ":unique name " + clause;
  }
}

void FillSymptoms(Generator& g, Generator& apart, DataUpdateTest& test, std::string& kinds) {
  InsertRow(test.Release(), t::kRoot, {{f::kIndexRoot, 25}, {f::kNomRoot, "Questionnaire"}, {f::kType, 4}});
  InsertRow(test.Release(), t::kGroupeDeSymptomes,
            {{f::kIndexGroupeSymp, 4}, {f::kNomGroupeSymp, "Sommeil"}, {f::kIndexRoot, 25}});
  const std::vector<std::string> sub_group_fields = {f::kIndexSousGroupeSymp, f::kIndexGroupeSymp,
                                                     f::kNomSousGroupeSymp, f::kIndexParent};
  Insert(test.Release(), t::kSousGroupeDeSymptomes, sub_group_fields, {5, 4, "Endormissement", 0});
  Insert(test.Release(), t::kSousGroupeDeSymptomes, sub_group_fields, {6, 4, "Réveil", 0});
  // A second root and sub-group of the names of the first ones: under a
  // unique name that REPLACEs, each one added deletes the other.
  const bool namesakes = apart.Chance(50);
  if (namesakes) {
    InsertRow(test.Release(), t::kRoot, {{f::kIndexRoot, 26}, {f::kNomRoot, "Questionnaire"}, {f::kType, 4}});
    InsertRow(test.Release(), t::kGroupeDeSymptomes,
              {{f::kIndexGroupeSymp, 7}, {f::kNomGroupeSymp, "Sommeil"}, {f::kIndexRoot, 26}});
    Insert(test.Release(), t::kSousGroupeDeSymptomes, sub_group_fields, {9, 7, "Endormissement", 0});
    kinds += " namesakes";
  }
  if (g.Chance(50)) {
    Insert(test.Catalogue(), t::kGroupeDeSymptomes, {f::kIndexGroupeSymp, f::kIndexRoot}, {4, 25});
    Insert(test.Catalogue(), t::kSousGroupeDeSymptomes, sub_group_fields, {5, 4, "Endormissement", 0});
  }
  const std::vector<const char*> names = {"fixe", "Toux", "TOUX", "Fièvre"};
  const std::vector<std::string> fields = {f::kIndexSymptome, f::kNomSymptome, f::kIndexSousGroupeSymp,
                                           f::kDetailSymptome};
  for (int row = g.Pick(8); row > 0; --row) {
    const int key = 10 + g.Pick(6);
    const Value name = g.Name(names);
    const int sub_group = 5 + g.Pick(2);
    Insert(test.Release(), t::kSymptomes, fields,
           {key, name, namesakes && apart.Chance(40) ? 9 : sub_group, "d"});
  }
  // A symptom whose sub-group the release lacks ends the run there.
  if (g.Chance(5)) Insert(test.Release(), t::kSymptomes, fields, {16, "Orphelin", 8, "d"});
  for (int row = g.Pick(3); row > 0; --row) {
    Insert(test.Catalogue(), t::kSymptomes, fields, {10 + g.Pick(6), g.Name(names), 5, "d"});
  }
  switch (g.Pick(5)) {
    case 0:
      test.Catalogue().Execute(
          "CREATE TRIGGER Retire AFTER INSERT ON Symptomes WHEN NEW.[Index Symptome] % 2 = 0 BEGIN "
          "DELETE FROM [Sous-groupe de symptomes] WHERE [Index SousGroupeSymp] = "
          "NEW.[Index SousGroupeSymp]; END");
      kinds += " symptomes:retire";
      break;
    case 1:
      test.Catalogue().Execute("CREATE TRIGGER Ignore BEFORE INSERT ON [Sous-groupe de symptomes] "
                               "WHEN NEW.[Index SousGroupeSymp] = 6 BEGIN SELECT RAISE(IGNORE); END");
      kinds += " sous-groupes:ignore";
      break;
    case 2:
      test.Catalogue().Execute("CREATE TRIGGER FigeSymptomes BEFORE UPDATE ON Symptomes WHEN "
                               "OLD.[Nom Symptome] = 'fixe' BEGIN SELECT RAISE(ABORT, 'figé'); END");
      kinds += " symptomes:update";
      break;
    default:
      break;
  }
}

// The re-filing lines, each row located by its own keyed query: keys present,
// absent, repeated in other forms; roots missing, ignored, refused or removed
// again at once; a re-filing the catalogue refuses.
void FillOrdering(Generator& g, DataUpdateTest& test, std::string& kinds) {
  for (int row = g.Pick(4); row > 0; --row) {
    Insert(test.Catalogue(), t::kRemedes, {f::kIndexRemede, f::kIndexGroupeRem}, {1 + g.Pick(4), g.Pick(3)});
  }
  for (int row = g.Pick(3); row > 0; --row) {
    Insert(test.Catalogue(), t::kGroupeDeSymptomes, {f::kIndexGroupeSymp, f::kNomGroupeSymp, f::kIndexRoot},
           {1 + g.Pick(3), "Ancien", 25});
  }
  for (int row = g.Pick(8); row > 0; --row) {
    Insert(test.Release(), t::kTriageRem, {f::kIndexRemede, f::kIndexGroupeRem}, {g.Key(5), g.Key(4)});
  }
  for (int row = g.Pick(6); row > 0; --row) {
    Insert(test.Release(), t::kTriageGrSymp, {f::kIndexGroupeSymp, f::kIndexRoot, f::kNomGroupeSymp},
           {g.Key(4), 30 + g.Pick(4), g.Name({"Émotions", "émotions", "Sommeil"})});
  }
  for (int root = 30; root < 33; ++root) {
    if (g.Chance(60)) Insert(test.Release(), t::kRoot, {f::kIndexRoot, f::kNomRoot}, {root, "Carte"});
  }
  switch (g.Pick(5)) {
    case 3:
      // The symptoms' root gone again as soon as it is added: each new sub-group adds it anew.
      test.Catalogue().Execute("CREATE TRIGGER RacineFugace AFTER INSERT ON Root WHEN NEW.IndexRoot = 25 "
                               "BEGIN DELETE FROM Root WHERE IndexRoot = 25; END");
      kinds += " root:fugace";
      break;
    case 0:
      test.Catalogue().Execute("CREATE TRIGGER RacineIgnoree BEFORE INSERT ON Root WHEN NEW.IndexRoot = 31 "
                               "BEGIN SELECT RAISE(IGNORE); END");
      kinds += " root:ignore";
      break;
    case 1:
      test.Catalogue().Execute("CREATE TRIGGER RacineRefusee BEFORE INSERT ON Root WHEN NEW.IndexRoot = 32 "
                               "BEGIN SELECT RAISE(ABORT, 'refusée'); END");
      kinds += " root:abort";
      break;
    case 2:
      test.Catalogue().Execute("CREATE TRIGGER Range BEFORE UPDATE ON Remedes WHEN NEW.[Index GroupeRem] = 2 "
                               "BEGIN SELECT RAISE(ABORT, 'rangé'); END");
      kinds += " remedes:update";
      break;
    default:
      break;
  }
}

// Every table of the catalogue, its rows sorted, one after the other.
std::string SortedDump(DataUpdateTest& test) {
  const std::string tables = test.Dump(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name");
  std::istringstream names(tables);
  std::string dump;
  for (std::string line; std::getline(names, line);) {
    const std::string name = line.substr(1, line.size() - 2);  // 'name'
    std::istringstream rows(test.Dump("SELECT * FROM \"" + name + "\""));
    std::vector<std::string> sorted;
    for (std::string row; std::getline(rows, row);) sorted.push_back(row);
    std::sort(sorted.begin(), sorted.end());
    dump += "== " + name + "\n";
    for (const std::string& row : sorted) dump += row + "\n";
  }
  return dump;
}

struct RunEnd {
  std::string outcome;
  std::string dump;
  RunAccount account;
  std::vector<std::string> seen;
  // Where the account disagrees with the catalogue; empty when it does not.
  std::string disagreement;
};

// The rows of every table the account names.
std::map<std::string, std::int64_t> RowsOfAccountTables(DataUpdateTest& test,
                                                        const RunAccount& account) {
  std::map<std::string, std::int64_t> rows;
  for (const TableCounts& counts : account.Tables()) {
    try {
      rows[counts.table] = std::stoll(test.Dump("SELECT count(*) FROM \"" + counts.table + "\""));
    } catch (const EngineError&) {
      rows[counts.table] = 0;  // a table the catalogue lacks
    }
  }
  return rows;
}

// True when a trigger of the catalogue names `table`, or the table has a
// conflict clause of its own (IGNORE, REPLACE): rows then come and go beside
// what the run wrote, which the account does not see.
bool WrittenBesideTheRun(DataUpdateTest& test, const std::string& table) {
  std::string name = table;
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string found = test.Dump(
      "SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND instr(lower(sql), '" + name +
      "') > 0) OR (type = 'table' AND lower(name) = '" + name + "' AND instr(lower(sql), 'on conflict') > 0)");
  return found != "0\n" && found != "0";
}

// For every table (but those written beside the run): rows after -
// rows before = added - deleted over all sections; and each list of names
// holds as many rows as the counts it names.
std::string Disagreement(DataUpdateTest& test, const RunAccount& account,
                         const std::map<std::string, std::int64_t>& before) {
  std::map<std::string, std::int64_t> grown;
  for (const TableCounts& counts : account.Tables()) grown[counts.table] += counts.added - counts.deleted;
  const std::map<std::string, std::int64_t> after = RowsOfAccountTables(test, account);
  std::string found;
  for (const auto& [table, rows] : grown) {
    const std::int64_t was = before.contains(table) ? before.at(table) : 0;
    if (after.at(table) - was != rows && !WrittenBesideTheRun(test, table)) {
      found += table + ": " + std::to_string(was) + " -> " + std::to_string(after.at(table)) +
               " rows, account " + std::to_string(rows) + "; ";
    }
  }
  auto total = [&](const char* table, std::int64_t TableCounts::*count) {
    std::int64_t sum = 0;
    for (const TableCounts& counts : account.Tables()) {
      if (counts.table == table) sum += counts.*count;
    }
    return sum;
  };
  const struct {
    NamedChange change;
    std::int64_t rows;
  } lists[] = {{NamedChange::kRemedyAdded, total(t::kRemedes, &TableCounts::added)},
               {NamedChange::kRemedyWithdrawn, total(t::kRemedes, &TableCounts::deleted)},
               {NamedChange::kSymptomAdded, total(t::kSymptomes, &TableCounts::added)}};
  for (const auto& list : lists) {
    if (account.Named(list.change).Total() != list.rows) {
      found += "list " + std::to_string(static_cast<int>(list.change)) + " names " +
               std::to_string(account.Named(list.change).Total()) + " of " +
               std::to_string(list.rows) + " rows; ";
    }
  }
  return found;
}

RunEnd RunCase(std::uint64_t seed, bool fast, std::string& kinds) {
  Generator g(seed);
  FreshInstallation test;
  // Half the cases sort the whole table first, as on a large catalogue; any
  // key in another form sends a whole table the windows' way, so their keys
  // are other forms more rarely. Drawn apart, so that the other cases stay as
  // they were.
  if (Generator(~seed).Chance(50)) {
    test.sort_whole_from_bytes = 0;
    g.key_forms = 600;
  }
  test.fast_paths = fast;
  const std::size_t windows[] = {1, 2, 3, 7, kRowsPerWindow};
  const std::size_t chunks[] = {1, 2, 3, kRowsPerChunk};
  test.rows_per_window = windows[g.Pick(5)];
  test.rows_per_chunk = chunks[g.Pick(4)];
  kinds = "window " + std::to_string(test.rows_per_window) + " chunk " + std::to_string(test.rows_per_chunk) +
          (test.sort_whole_from_bytes == 0 ? " sorted" : "");
  // One transaction each: a commit a row would make the disk's syncs most of the test's time.
  test.Catalogue().BeginTrans();
  test.Release().BeginTrans();
  Generator apart(seed * 53 + 11);  // drawn apart, so that the other cases stay as they were
  AddNameConflicts(apart, test, kinds);
  FillLaboratories(g, test, kinds);
  FillSymptoms(g, apart, test, kinds);
  FillLinks(g, test, kinds);
  Generator ordering(seed * 31 + 7);  // drawn apart, so that the other cases stay as they were
  FillOrdering(ordering, test, kinds);
  test.Catalogue().CommitTrans();
  test.Release().CommitTrans();
  RunEnd end;
  // The tables a run's account may name: every one of the catalogue.
  std::map<std::string, std::int64_t> before;
  std::istringstream names(test.Dump(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
  for (std::string line; std::getline(names, line);) {
    const std::string name = line.substr(1, line.size() - 2);  // 'name'
    before[name] = std::stoll(test.Dump("SELECT count(*) FROM \"" + name + "\""));
  }
  try {
    end.outcome = test.Run() ? "completed" : "failed";
  } catch (const EngineError& error) {
    end.outcome = "error " + std::to_string(error.Number());
  }
  end.dump = SortedDump(test);
  end.account = test.account_;
  end.seen = test.ui_.Transcript();
  end.disagreement = Disagreement(test, end.account, before);
  return end;
}

TEST(DifferentialRun, TheFastPathsEndAsThePlainPath) {
  const std::uint64_t first_seed = FromEnvironment("KALIMO_DIFFERENTIAL_SEED", 24);
  const std::uint64_t cases = FromEnvironment("KALIMO_DIFFERENTIAL_CASES", 150);
  int failed = 0;
  std::uint64_t completed = 0;
  for (std::uint64_t seed = first_seed; seed < first_seed + cases; ++seed) {
    std::string kinds;
    const RunEnd plain = RunCase(seed, false, kinds);
    const RunEnd fast = RunCase(seed, true, kinds);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + kinds);
    EXPECT_EQ(fast.outcome, plain.outcome);
    EXPECT_EQ(fast.dump, plain.dump);
    EXPECT_TRUE(fast.account == plain.account);
    EXPECT_EQ(fast.seen, plain.seen);
    // A run that failed lost the writes of its section since the last commit,
    // which its account, told up to where it stopped, still counts.
    if (plain.outcome == "completed") {
      EXPECT_EQ(plain.disagreement, "");
    }
    if (fast.outcome == "completed") {
      EXPECT_EQ(fast.disagreement, "");
    }
    if (plain.outcome == "completed") ++completed;
    if (::testing::Test::HasFailure() && ++failed >= 3) break;  // enough to act on
  }
  // Most cases reach the links: cases that all ended early would prove little.
  EXPECT_GE(completed * 2, cases);
}

}  // namespace
}  // namespace kalimo::testing
