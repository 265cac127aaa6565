// The fast paths give what the plain path gives: each case is a small
// catalogue and release on which a faster way of writing once changed the
// result. Each runs with the fast paths and without; both must end as the
// plain path ends (the expected catalogue and outcome) with the same account.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/EngineError.h"
#include "catalogue/FastPaths.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

// A release whose remedy-symptom table has no key (it can repeat a pair) and
// the extra columns `more` (", Notes TEXT"), holding `rows`.
void KeylessReleaseLinks(DataUpdateTest& test, const std::vector<std::vector<Value>>& rows,
                         const std::string& more = "") {
  // The rows and indexes of the table go with it, so a case calls this before it updates or
  // indexes the release's links, as the covering-index case does.
  test.Release().Execute("DROP TABLE [Liens Remede-Symptome]");
  test.Release().Execute("CREATE TABLE [Liens Remede-Symptome] ([Index Remede] INTEGER, "
                         "[Index Symptome] INTEGER, Coef SMALLINT" + more + ")");
  // The order of `rows` is the release's order. Most expected results rest on it, since under a
  // plain key the first row of a pair is the one that stays.
  InsertRows(test.Release(), t::kLiensRemedeSymptome,
             {f::kIndexRemede, f::kIndexSymptome, f::kCoef}, rows);
}

// The catalogue's remedy-symptom table made again with `key_columns` and `key`
// (its key clause).
void CatalogueLinksTable(DataUpdateTest& test, const std::string& remedy_type,
                         const std::string& key) {
  // Rows and triggers are lost with the table, so a case adds its own catalogue rows after this
  // call. `key` is pasted in as it stands after the Coef column and may hold several constraints
  // parted by commas, such as a CHECK and then the PRIMARY KEY.
  test.Catalogue().Execute("DROP TABLE [Liens Remede-Symptome]");
  test.Catalogue().Execute("CREATE TABLE [Liens Remede-Symptome] ([Index Remede] " + remedy_type +
                           " NOT NULL, [Index Symptome] INTEGER NOT NULL, Coef SMALLINT, " + key +
                           ")");
}

// A root, a group, a sub-group 5 of the release, and its symptoms `symptoms`.
void ReleaseSymptoms(DataUpdateTest& test, const std::vector<std::vector<Value>>& symptoms) {
  // Root 25, group 4 and sub-group 5 form a chain in which each row names the one above it by key.
  // The symptoms passed in must therefore give 5 as their third value to hang from it.
  InsertRow(test.Release(), t::kRoot, {{f::kIndexRoot, 25}, {f::kNomRoot, "Questionnaire"}, {f::kType, 4}});
  InsertRow(test.Release(), t::kGroupeDeSymptomes,
            {{f::kIndexGroupeSymp, 4}, {f::kNomGroupeSymp, "Sommeil"}, {f::kIndexRoot, 25}});
  InsertRow(test.Release(), t::kSousGroupeDeSymptomes,
            {{f::kIndexSousGroupeSymp, 5}, {f::kIndexGroupeSymp, 4},
             {f::kNomSousGroupeSymp, "Endormissement"}, {f::kIndexParent, 3}});
  InsertRows(test.Release(), t::kSymptomes,
             {f::kIndexSymptome, f::kNomSymptome, f::kIndexSousGroupeSymp, f::kDetailSymptome}, symptoms);
}

// Sorted by key, because the ways may add the same links in different orders and the dump must not
// show that.
const char* const kLinks =
    "SELECT [Index Remede], [Index Symptome], Coef FROM [Liens Remede-Symptome] ORDER BY 1, 2";

// One catalogue and release, with the end that all three ways of running must reach. `fill` is
// called once for each way on a new installation, so it must build the same data every time.
struct FaultCase {
  const char* name;
  std::function<void(DataUpdateTest&)> fill;
  int ending_error;  // 0: the run completes
  const char* dump_sql;
  // Columns are parted by " | ", texts stand in single quotes, and each row ends with a newline.
  const char* dump;
};

const FaultCase kCases[] = {
    {"a key in two forms: a text the integer field reads as a number, and that number",
     [](DataUpdateTest& test) {
       // The earlier row of each pair wins: '+-2651' is read as -2651 and keeps 5, so the later 6
       // is dropped, and 12 keeps 7 rather than 8. Comparing the keys before they are converted
       // would miss that the first two are one key.
       KeylessReleaseLinks(test, {{"+-2651", 1, 5}, {2, 1, 1}, {-2651, 1, 6}, {"12", 1, 7}, {12, 1, 8}});
     },
     0, kLinks, "-2651 | 1 | 5\n2 | 1 | 1\n12 | 1 | 7\n"},
    {"a key that is a text in an INTEGER column",
     [](DataUpdateTest& test) {
       // Key 2 keeps the 6 of ' 2' and key 1 keeps the 8 of '1', as those rows come first. Sorting
       // by key must not let the plain numbers overtake them.
       KeylessReleaseLinks(test, {{3, 1, 5}, {" 2", 1, 6}, {2, 1, 7}, {"1", 1, 8}, {1, 1, 9}});
     },
     0, kLinks, "1 | 1 | 8\n2 | 1 | 6\n3 | 1 | 5\n"},
    {"keys of other letter cases under a case-blind key",
     [](DataUpdateTest& test) {
       // Under NOCASE 'abc' equals 'ABC' and 'Abd' equals 'abd', so the first spelling of each
       // stays. Byte order puts 'ABC' before 'abc', so a sort that ignored the key's collation
       // would let the wrong row in first.
       CatalogueLinksTable(test, "VARCHAR(10) COLLATE NOCASE",
                           "PRIMARY KEY ([Index Remede], [Index Symptome])");
       test.Release().Execute("DROP TABLE [Liens Remede-Symptome]");
       test.Release().Execute("CREATE TABLE [Liens Remede-Symptome] ([Index Remede] VARCHAR(10), "
                              "[Index Symptome] INTEGER, Coef SMALLINT)");
       InsertRows(test.Release(), t::kLiensRemedeSymptome,
                  {f::kIndexRemede, f::kIndexSymptome, f::kCoef},
                  {{"abc", 1, 5}, {"ABC", 1, 6}, {"Abd", 1, 7}, {"abd", 1, 8}});
     },
     0, kLinks, "'abc' | 1 | 5\n'Abd' | 1 | 7\n"},
    {"a release read through a covering index",
     [](DataUpdateTest& test) {
       // The index gives the links by rising Coef: 3, 5, 7, 9. So remedy 1 keeps 3 and remedy 2
       // keeps 5, whereas the order of the rows themselves would have kept 9 and 7.
       KeylessReleaseLinks(test, {{2, 1, 7}, {1, 1, 9}, {2, 1, 5}, {1, 1, 3}}, ", Notes TEXT");
       // Notes of 2000 characters make the table costly to scan, which leads SQLite to read the
       // narrower index instead.
       test.Release().Execute("UPDATE [Liens Remede-Symptome] SET Notes = printf('%.2000c', 'n')");
       test.Release().Execute("CREATE INDEX Couvrant ON [Liens Remede-Symptome] "
                              "([Index Symptome], Coef, [Index Remede])");
     },
     0, kLinks, "1 | 1 | 3\n2 | 1 | 5\n"},
    {"a key whose conflict clause replaces the row",
     [](DataUpdateTest& test) {
       CatalogueLinksTable(test, "INTEGER",
                           "PRIMARY KEY ([Index Remede], [Index Symptome]) ON CONFLICT REPLACE");
       InsertRows(test.Catalogue(), t::kLiensRemedeSymptome,
                  {f::kIndexRemede, f::kIndexSymptome, f::kCoef}, {{1, 1, 2}});
       // Here the last row of a pair wins, not the first: (1, 1) goes from 2 to 3, and (1, 2) is
       // written with 4 and then replaced with 5. Dropping repeats beforehand would keep 4.
       KeylessReleaseLinks(test, {{1, 1, 3}, {1, 2, 4}, {1, 2, 5}});
     },
     0, kLinks, "1 | 1 | 3\n1 | 2 | 5\n"},
    {"a key whose conflict clause rolls the transaction back",
     [](DataUpdateTest& test) {
       CatalogueLinksTable(test, "INTEGER",
                           "PRIMARY KEY ([Index Remede], [Index Symptome]) ON CONFLICT ROLLBACK");
       InsertRows(test.Catalogue(), t::kLiensRemedeSymptome,
                  {f::kIndexRemede, f::kIndexSymptome, f::kCoef}, {{1, 1, 2}});
       // The link (1, 2) is written first, then (1, 1) meets the catalogue's row and the clause
       // undoes the whole transaction. The new link vanishes with it, the old row keeps 2, and the
       // run ends with kNoTransaction.
       KeylessReleaseLinks(test, {{1, 2, 4}, {1, 1, 3}});
     },
     errors::kNoTransaction, kLinks, "1 | 1 | 2\n"},
    {"a laboratory a trigger passes over",
     [](DataUpdateTest& test) {
       // RAISE(IGNORE) skips the row without an error, so the run can't take the lack of an error
       // as proof that the laboratory was added.
       test.Catalogue().Execute("CREATE TRIGGER Fantome BEFORE INSERT ON Labos "
                                "WHEN NEW.[Nom Labo] = 'Fantôme' BEGIN SELECT RAISE(IGNORE); END");
       InsertRows(test.Release(), t::kLabos, {f::kNomLabo}, {{"Fantôme"}, {"Réel"}});
     },
     0, "SELECT [Nom Labo] FROM Labos ORDER BY 1", "'Réel'\n"},
    {"a sub-group a trigger passes over brings no group",
     [](DataUpdateTest& test) {
       test.Catalogue().Execute("CREATE TRIGGER Ignore BEFORE INSERT ON [Sous-groupe de symptomes] "
                                "BEGIN SELECT RAISE(IGNORE); END");
       // The symptom is still written, but its group 4 must not be, because the sub-group that
       // would have brought it never went in.
       ReleaseSymptoms(test, {{10, "Réveils", 5, "détail"}});
     },
     0,
     "SELECT 'groupes', COUNT(*) FROM [Groupe de symptomes] UNION ALL "
     "SELECT 'sous-groupes', COUNT(*) FROM [Sous-groupe de symptomes] UNION ALL "
     "SELECT 'symptomes', COUNT(*) FROM Symptomes",
     "'groupes' | 0\n'sous-groupes' | 0\n'symptomes' | 1\n"},
    {"a whole number one above 2^53 in a BIGINT field",
     [](DataUpdateTest& test) {
       // 2^53 + 1 has no exact double and rounds to 2^53. Comparing the two values as doubles
       // would find them equal and leave 9007199254740993 in place, while the expected end is the
       // release's 9007199254740992, stored as an integer.
       test.Catalogue().Execute("DROP TABLE Symptomes");
       test.Catalogue().Execute(
           "CREATE TABLE Symptomes (\"Index Symptome\" INT NOT NULL PRIMARY KEY, \"Nom Symptome\" "
           "VARCHAR(255), \"Index SousGroupeSymp\" INTEGER, DetailSymptome BIGINT)");
       test.Release().Execute("DROP TABLE Symptomes");
       test.Release().Execute(
           "CREATE TABLE Symptomes (\"Index Symptome\" INTEGER, \"Nom Symptome\" VARCHAR(255), "
           "\"Index SousGroupeSymp\" INTEGER, DetailSymptome DOUBLE)");
       ReleaseSymptoms(test, {{10, "Réveils", 5, 9007199254740992.0}});
       InsertRow(test.Catalogue(), t::kSymptomes,
                 {{f::kIndexSymptome, 10}, {f::kNomSymptome, "Réveils"}, {f::kIndexSousGroupeSymp, 5},
                  {f::kDetailSymptome, std::int64_t{9007199254740993}}});
     },
     0, "SELECT DetailSymptome, typeof(DetailSymptome) FROM Symptomes",
     "9007199254740992 | 'integer'\n"},
    {"a sub-group a trigger removes during the section is put back",
     [](DataUpdateTest& test) {
       test.Catalogue().Execute(
           "CREATE TRIGGER Retire AFTER INSERT ON Symptomes WHEN NEW.[Index Symptome] = 10 BEGIN "
           "DELETE FROM [Sous-groupe de symptomes] WHERE [Index SousGroupeSymp] = "
           "NEW.[Index SousGroupeSymp]; END");
       // Adding symptom 10 makes the trigger delete sub-group 5, and symptom 11 needs it again. A
       // run that only remembered having added it would leave the catalogue without it.
       ReleaseSymptoms(test, {{10, "Réveils", 5, "a"}, {11, "Cauchemars", 5, "b"}});
     },
     0, "SELECT [Index SousGroupeSymp] FROM [Sous-groupe de symptomes]", "5\n"},
    {"a trigger that writes links sees them in the release's order",
     [](DataUpdateTest& test) {
       test.Catalogue().Execute(
           "CREATE TRIGGER Derive AFTER INSERT ON [Liens Remede-Symptome] WHEN NEW.[Index Remede] = 2 "
           "BEGIN INSERT OR IGNORE INTO [Liens Remede-Symptome] VALUES (1, 50, 0); END");
       // Link (2, 1) goes in first and its trigger writes (1, 50) with 0, so the release's own 9
       // comes too late. In key order (1, 50) would go first and keep 9.
       KeylessReleaseLinks(test, {{2, 1, 5}, {1, 50, 9}});
     },
     0, kLinks, "1 | 50 | 0\n2 | 1 | 5\n"},
    {"an update trigger refuses a laboratory the release leaves as it is",
     [](DataUpdateTest& test) {
       // The trigger fires on any update, even one that changes nothing. The run must therefore
       // still write the unchanged laboratory and end with the error; skipping the write would let
       // it complete.
       test.Catalogue().Execute("CREATE TRIGGER Fige BEFORE UPDATE ON Labos "
                                "BEGIN SELECT RAISE(ABORT, 'figé'); END");
       InsertRows(test.Catalogue(), t::kLabos, {f::kNomLabo, f::kAdresseLabo}, {{"Velmont", "Lyon"}});
       InsertRows(test.Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo}, {{"Velmont", "Lyon"}});
     },
     errors::kValidationRule, "SELECT [Nom Labo], [Adresse Labo] FROM Labos", "'Velmont' | 'Lyon'\n"},
    {"a pair repeated in another window keeps the release's first row",
     [](DataUpdateTest& test) { KeylessReleaseLinks(test, {{3, 1, 7}, {1, 1, 1}, {2, 1, 2}, {3, 1, 9}}); },
     0, kLinks, "1 | 1 | 1\n2 | 1 | 2\n3 | 1 | 7\n"},
    {"links the catalogue refuses are refused in the release's order",
     [](DataUpdateTest& test) {
       CatalogueLinksTable(test, "INTEGER", "CHECK (Coef < 15), PRIMARY KEY ([Index Remede], [Index Symptome])");
       // Links 5 and 4 break the check with 20 and 30 and are refused in that order, though key
       // order would put 4 first. The dump is the same either way, so the order is left to the
       // comparison of accounts.
       KeylessReleaseLinks(test, {{5, 1, 20}, {1, 1, 1}, {4, 1, 30}, {2, 1, 2}, {6, 1, 3}});
     },
     0, kLinks, "1 | 1 | 1\n2 | 1 | 2\n6 | 1 | 3\n"},
    {"a link whose parent link comes later in the release is refused",
     [](DataUpdateTest& test) {
       CatalogueLinksTable(test, "INTEGER",
                           "PRIMARY KEY ([Index Remede], [Index Symptome]), FOREIGN KEY (Coef, "
                           "[Index Symptome]) REFERENCES [Liens Remede-Symptome] ([Index Remede], "
                           "[Index Symptome])");
       // Link (2, 1) with Coef 1 needs a parent (1, 1), which isn't there yet, so it is refused.
       // Link (1, 1) is its own parent and goes in. Added in key order, both would be accepted.
       KeylessReleaseLinks(test, {{2, 1, 1}, {1, 1, 1}});
     },
     0, kLinks, "1 | 1 | 1\n"},
    {"links of a release whose columns come in another order, one refused in its window",
     [](DataUpdateTest& test) {
       test.Catalogue().Execute("DROP TABLE [Liens Symp-Loc]");
       test.Catalogue().Execute("CREATE TABLE [Liens Symp-Loc] ([Index Loc] INTEGER NOT NULL, [Index Symptome] "
                                "INTEGER NOT NULL, Coef SMALLINT CHECK (Coef < 15), "
                                "PRIMARY KEY ([Index Loc], [Index Symptome]))");
       test.Release().Execute("DROP TABLE [Liens Symp-Loc]");
       test.Release().Execute("CREATE TABLE [Liens Symp-Loc] (Coef SMALLINT, [Index Symptome] INTEGER, "
                              "[Index Loc] INTEGER)");
       // Values are given by field name, while the table holds Coef first and the location last,
       // so reading columns by position would swap them. The first link fails the check with 20,
       // and the others of its window must still arrive.
       InsertRows(test.Release(), t::kLiensSympLoc, {f::kIndexLoc, f::kIndexSymptome, f::kCoef},
                  {{1, 1, 20}, {2, 1, 1}, {1, 2, 2}, {3, 4, 5}});
     },
     0, "SELECT [Index Loc], [Index Symptome], Coef FROM [Liens Symp-Loc] ORDER BY 1, 2",
     "1 | 2 | 2\n2 | 1 | 1\n3 | 4 | 5\n"},
};

// GoogleTest finds this through the namespace of FaultCase, so it must stay beside it. Without it
// a failing case would be shown as raw bytes.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class FastPaths : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FastPaths, EndAsThePlainPathEnds) {
  const FaultCase& fault = GetParam();
  struct Way {
    const char* name;
    bool fast;
    std::uint64_t sort_whole_from_bytes;
  };
  // The plain path must stay first, because accounts[0] is what the other two are compared with. A
  // threshold of 0 bytes is reached by a table of any size, so the last way sorts even these few
  // rows whole.
  const Way ways[] = {{"plain path", false, kSortWholeFromBytes},
                      {"fast paths, a window at a time", true, kSortWholeFromBytes},
                      {"fast paths, the whole table sorted first", true, 0}};
  RunAccount accounts[3];
  for (std::size_t way = 0; way < 3; ++way) {
    SCOPED_TRACE(ways[way].name);
    // A run changes the catalogue, so each way starts from an installation of its own.
    FreshInstallation installation;
    installation.fast_paths = ways[way].fast;
    installation.sort_whole_from_bytes = ways[way].sort_whole_from_bytes;
    // Small windows and chunks: the rows of a pair fall in different ones.
    installation.rows_per_window = 3;
    installation.rows_per_chunk = 2;
    fault.fill(installation);
    EXPECT_EQ(installation.RunEndingError(), fault.ending_error);
    // The expected text is written out rather than taken from the plain run, so a mistake shared
    // by all the ways shows too. It is checked after a run that ended in an error as well.
    EXPECT_EQ(installation.Dump(fault.dump_sql), fault.dump);
    accounts[way] = installation.account_;
  }
  EXPECT_EQ(accounts[1], accounts[0]);
  EXPECT_EQ(accounts[2], accounts[0]);
}

INSTANTIATE_TEST_SUITE_P(Faults, FastPaths, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           // Test names may hold only letters, digits and underscores, which the
                           // case names don't keep to, so the index stands in. A case inserted in
                           // the middle renumbers those after it.
                           return "Case" + std::to_string(info.index);
                         });

// The order in which the links were added, as their rowids tell it: the one
// trace the fast way leaves (it adds a window in the catalogue's key order).
std::string LinksInTheOrderAdded(bool fast_paths, const char* plain_paths_asked) {
  if (plain_paths_asked != nullptr) {
    setenv(kPlainPathsVariable, plain_paths_asked, 1);
  } else {
    // A value inherited from the shell could otherwise turn the fast run into a plain one.
    unsetenv(kPlainPathsVariable);
  }
  FreshInstallation installation;
  installation.fast_paths = fast_paths;
  // The plain path adds remedy 2 and then 1, as listed; the fast way adds 1 and then 2.
  KeylessReleaseLinks(installation, {{2, 1, 3}, {1, 1, 4}});
  installation.Run();
  // The environment belongs to the whole process, so a value left behind would reach the tests
  // that follow.
  unsetenv(kPlainPathsVariable);
  return installation.Dump("SELECT [Index Remede] FROM [Liens Remede-Symptome] ORDER BY rowid");
}

TEST(PlainPaths, AskedFromTheEnvironmentTheRunWritesAsThePlainPath) {
  const std::string plain = LinksInTheOrderAdded(false, nullptr);
  const std::string fast = LinksInTheOrderAdded(true, nullptr);
  ASSERT_NE(fast, plain);  // otherwise nothing below could tell the ways apart
  EXPECT_EQ(LinksInTheOrderAdded(true, "1"), plain);
  // Any word would not do as a switch if only 1 were recognised, so a second text is tried; 0, by
  // contrast, must leave the fast way on although the variable is set.
  EXPECT_EQ(LinksInTheOrderAdded(true, "oui"), plain);
  EXPECT_EQ(LinksInTheOrderAdded(true, "0"), fast);
  EXPECT_EQ(LinksInTheOrderAdded(true, ""), fast);
}

}  // namespace
}  // namespace kalimo::testing
