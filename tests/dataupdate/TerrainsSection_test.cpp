// Section 5: terrains with their groups.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

TEST_F(DataUpdateTest, TerrainsAreMergedWithTheGroupsTheCatalogueLacks) {
  InsertRow(Catalogue(), t::kGroupeLocalisations,
            {{f::kIndexGroupeLoc, 1}, {f::kNomGroupeLoc, "Tête (catalogue)"}, {f::kIndexRoot, 3},
             {f::kIndexParent, 0}});
  InsertRow(Catalogue(), t::kLocalisations,
            {{f::kIndexLoc, 10}, {f::kIndexGroupeLoc, 1}, {f::kNomLoc, "Front ancien"}});
  InsertRows(Release(), t::kGroupeLocalisations,
             {f::kIndexGroupeLoc, f::kNomGroupeLoc, f::kIndexRoot, f::kIndexParent},
             {{1, "Tête (release)", 4, 2}, {2, "Ventre", 3, 1}});
  InsertRows(Release(), t::kLocalisations, {f::kIndexLoc, f::kIndexGroupeLoc, f::kNomLoc},
             {{10, 2, "Front"}, {11, 2, "Nombril"}, {0, 1, "zéro"}, {12, 9, "Sans groupe"}});

  ASSERT_TRUE(Run());
  // A group the catalogue holds keeps its values; a missing one comes whole.
  EXPECT_EQ(Dump("SELECT [Index GroupeLoc], [Nom GroupeLoc], IndexRoot, IndexParent "
                 "FROM GroupeLocalisations ORDER BY 1"),
            "1 | 'Tête (catalogue)' | 3 | 0\n"
            "2 | 'Ventre' | 3 | 1\n");
  // A terrain whose group (9) is in neither database is merged without it.
  EXPECT_EQ(Dump("SELECT [Index Loc], [Index GroupeLoc], [Nom Loc] FROM Localisations ORDER BY 1"),
            "10 | 2 | 'Front'\n"
            "11 | 2 | 'Nombril'\n"
            "12 | 9 | 'Sans groupe'\n");
  // The total counts key 0 too; the source query leaves that row out.
  EXPECT_EQ(Seen({"label Status2 =  3 sur  4"}).size(), 1u);
  EXPECT_TRUE(Seen({"label Status2 =  4 sur  4"}).empty());
}

}  // namespace
}  // namespace kalimo::testing
