// Sections 4, 6 and 7: links offered as new rows, rejected ones dropped.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"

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

}  // namespace
}  // namespace kalimo::testing
