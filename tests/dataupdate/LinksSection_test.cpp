// Sections 4, 6 and 7: links offered as new rows, rejected ones dropped.
#include <algorithm>

#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"
#include "dataupdate/DataUpdate.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

TEST_F(DataUpdateTest, ALinkTheCatalogueHoldsKeepsItsCoefAndNewLinksAreAdded) {
  struct Table {
    const char* name;
    const char* first;
    const char* second;
  };
  const Table link_tables[] = {{t::kLiensRemedeSymptome, f::kIndexRemede, f::kIndexSymptome},
                               {t::kLiensSympLoc, f::kIndexLoc, f::kIndexSymptome},
                               {t::kLiensRemLoc, f::kIndexLoc, f::kIndexRemede}};
  for (const Table& table : link_tables) {
    InsertRows(Catalogue(), table.name, {table.first, table.second, f::kCoef}, {{1, 1, 2}});
    InsertRows(Release(), table.name, {table.first, table.second, f::kCoef},
               {{1, 1, 3}, {1, 2, 1}, {0, 3, 1}, {2, 2, Value()}});
  }

  ASSERT_TRUE(Run());
  for (const Table& table : link_tables) {
    SCOPED_TRACE(table.name);
    EXPECT_EQ(Dump(std::string("SELECT \"") + table.first + "\", \"" + table.second +
                   "\", Coef FROM \"" + table.name + "\" ORDER BY 1, 2"),
              "1 | 1 | 2\n"
              "1 | 2 | 1\n"
              "2 | 2 | Null\n");
  }
  // Three rows carried per table against a total of three non-empty Coef.
  EXPECT_EQ(Seen({"label Status2 =  3 sur  3"}).size(), 3u);
  EXPECT_TRUE(Seen({"message", "beep"}).empty());
}

// A release whose remedy-symptom table has no key (so it can repeat a pair)
// holding `rows`, and a catalogue holding the link (1, 1) with Coef 1.
void PairsOfOneLinkTable(DataUpdateTest& test, const std::vector<std::vector<Value>>& rows) {
  test.Release().Execute("DROP TABLE [Liens Remede-Symptome]");
  test.Release().Execute(
      "CREATE TABLE [Liens Remede-Symptome] ([Index Remede] INTEGER, [Index Symptome] INTEGER, "
      "Coef SMALLINT)");
  InsertRows(test.Catalogue(), t::kLiensRemedeSymptome,
             {f::kIndexRemede, f::kIndexSymptome, f::kCoef}, {{1, 1, 1}});
  InsertRows(test.Release(), t::kLiensRemedeSymptome,
             {f::kIndexRemede, f::kIndexSymptome, f::kCoef}, rows);
}

// The remedy-symptom links of the catalogue after the run, in `order`.
std::string RemedySymptomLinks(DataUpdateTest& test, const std::string& order) {
  return test.Dump("SELECT [Index Remede], [Index Symptome], Coef FROM [Liens Remede-Symptome] "
                   "ORDER BY " + order);
}

// What the catalogue holding (1, 1, 1) keeps of the repeated pairs of the two
// tests below: its own link, then the first link of each pair in the release.
const char* const kFirstLinkOfEachPair =
    "1 | 1 | 1\n"
    "1 | 2 | 9\n"
    "2 | 1 | 5\n"
    "3 | 1 | Null\n";

// The links are written in the catalogue's key order, not the release's: only
// the rows of one pair may depend on one another, and among them the first in
// the release still wins (a release whose table has no key can repeat a pair).
TEST_F(DataUpdateTest, TheFirstLinkOfAPairInTheReleaseWinsWhateverTheOrderOfThePairs) {
  PairsOfOneLinkTable(*this, {{2, 1, 5}, {1, 2, 9}, {2, 1, 7}, {1, 1, 8}, {1, 2, 6}, {2, 1, 70000},
                              {3, 1, 70000}, {3, 1, 4}});

  ASSERT_TRUE(Run());
  // (3, 1, 70000): the Coef does not fit 16 bits and is left out, the pair is written first.
  EXPECT_EQ(RemedySymptomLinks(*this, "1, 2"), kFirstLinkOfEachPair);
}

// Links are offered a chunk at a time, and a chunk the catalogue refuses in
// any part row by row: whatever the chunk, the same rows are written and the
// account is the one of rows offered one by one.
class LinkChunks : public ::testing::TestWithParam<std::size_t> {};

// Runs the data update on links that meet every outcome, `rows_per_chunk` at a
// time; the account, and the links the catalogue then holds.
std::string RunLinksByChunks(std::size_t rows_per_chunk, RunAccount& account) {
  FreshInstallation installation;
  installation.rows_per_chunk = rows_per_chunk;
  // A validation rule that refuses a row after the rows before it in its statement are written.
  installation.Catalogue().Execute(
      "CREATE TRIGGER Treize BEFORE INSERT ON [Liens Remede-Symptome] WHEN NEW.Coef = 13 "
      "BEGIN SELECT RAISE(FAIL, 'treize'); END");
  PairsOfOneLinkTable(installation, {{1, 1, 5}, {1, 2, 2}, {1, 3, 13}, {1, 2, 3}, {2, 1, 70000},
                                     {2, 2, 4}, {"x", 3, 1}, {3, 1, 6}, {3, 2, 7}, {3, 3, 8}});
  EXPECT_TRUE(installation.Run());
  account = installation.account_;
  return RemedySymptomLinks(installation, "rowid");
}

TEST_P(LinkChunks, WriteAndCountTheRowsAsOneByOne) {
  RunAccount one_by_one;
  const std::string links = RunLinksByChunks(1, one_by_one);
  EXPECT_EQ(links,
            "1 | 1 | 1\n1 | 2 | 2\n2 | 1 | Null\n2 | 2 | 4\n3 | 1 | 6\n3 | 2 | 7\n3 | 3 | 8\n");
  const auto counts = std::find_if(one_by_one.Tables().begin(), one_by_one.Tables().end(),
                                   [](const TableCounts& c) { return c.table == t::kLiensRemedeSymptome; });
  ASSERT_NE(counts, one_by_one.Tables().end());
  EXPECT_EQ(counts->read, 10);
  EXPECT_EQ(counts->added, 6);
  EXPECT_EQ(counts->unchanged, 2);
  EXPECT_EQ(counts->refused, 2);
  EXPECT_EQ(one_by_one.Refusals().size(), 3u);  // the two rows and the Coef of (2, 1)

  RunAccount chunked;
  EXPECT_EQ(RunLinksByChunks(GetParam(), chunked), links);
  EXPECT_EQ(chunked, one_by_one);
}

INSTANTIATE_TEST_SUITE_P(RowsPerChunk, LinkChunks, ::testing::Values(2, 3, kRowsPerChunk));

// With the fast paths, a window of links the catalogue takes whole is written
// in its key order, rows of equal key in the release's order: the same rows
// are written either way. The new links take their rowids in the order they
// are written, which shows the order (a window with a row the catalogue
// refuses in any part, here a key that is no number or a Coef too large for
// its field, is written in the release's order, where its refusals fall).
struct ReadOrderCase {
  bool fast_paths;
  bool refused_row;
  const char* rowid_order;
};

class LinksReadOrder : public DataUpdateTest, public ::testing::WithParamInterface<ReadOrderCase> {};

TEST_P(LinksReadOrder, WritesTheRowsOfTheReleasesOrder) {
  fast_paths = GetParam().fast_paths;
  std::vector<std::vector<Value>> rows = {{2, 1, 5}, {1, 2, 9}, {2, 1, 7}, {1, 1, 8}, {1, 2, 6},
                                          {3, 1, Value()}, {3, 1, 4}};
  if (GetParam().refused_row) rows.insert(rows.begin() + 4, {"x", 3, 1});
  PairsOfOneLinkTable(*this, rows);

  ASSERT_TRUE(Run());
  EXPECT_EQ(RemedySymptomLinks(*this, "1, 2"), kFirstLinkOfEachPair);
  EXPECT_EQ(Dump("SELECT [Index Remede], [Index Symptome] FROM [Liens Remede-Symptome] "
                 "WHERE NOT ([Index Remede] = 1 AND [Index Symptome] = 1) ORDER BY rowid"),
            GetParam().rowid_order);
}

// A key field of another type (SQLite keeps its texts as texts), or a field
// named rowid, keeps the release's order even in a large catalogue.
class LinksKeptInTheReleasesOrder : public DataUpdateTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(LinksKeptInTheReleasesOrder, WhereTheKeyOrderCouldWriteOtherRows) {
  Release().Execute("DROP TABLE [Liens Remede-Symptome]");
  Release().Execute(GetParam());
  InsertRows(Release(), t::kLiensRemedeSymptome, {f::kIndexRemede, f::kIndexSymptome, f::kCoef},
             {{"2", 1, 5}, {"1", 2, 6}, {"x", 3, 1}, {" 1", 2, 9}});

  ASSERT_TRUE(Run());
  // "1" comes first in the release, " 1" first in the texts' order: the release's wins.
  EXPECT_EQ(RemedySymptomLinks(*this, "rowid"),
            "2 | 1 | 5\n"
            "1 | 2 | 6\n");
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LinksKeptInTheReleasesOrder,
    ::testing::Values("CREATE TABLE [Liens Remede-Symptome] ([Index Remede] TEXT, "
                      "[Index Symptome] INTEGER, Coef SMALLINT)",
                      "CREATE TABLE [Liens Remede-Symptome] ([Index Remede] INTEGER, "
                      "[Index Symptome] INTEGER, Coef SMALLINT, RowId INTEGER)"));

INSTANTIATE_TEST_SUITE_P(FastOrPlain, LinksReadOrder,
                         ::testing::Values(ReadOrderCase{true, false, "1 | 2\n2 | 1\n3 | 1\n"},
                                           ReadOrderCase{true, true, "2 | 1\n1 | 2\n3 | 1\n"},
                                           ReadOrderCase{false, false, "2 | 1\n1 | 2\n3 | 1\n"},
                                           ReadOrderCase{false, true, "2 | 1\n1 | 2\n3 | 1\n"}));

}  // namespace
}  // namespace kalimo::testing
