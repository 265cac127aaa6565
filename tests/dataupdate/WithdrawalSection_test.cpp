// Section 12: the withdrawn remedies deleted from the catalogue.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

TEST_F(DataUpdateTest, WithdrawnRemediesAreDeletedAfterEveryMerge) {
  InsertRow(Catalogue(), t::kRoot, {{f::kIndexRoot, 2}});
  InsertRows(Catalogue(), t::kRemedes, {f::kIndexRemede, f::kNomRemede},
             {{1, "Arnica"}, {12, "Retiré"}});
  InsertRows(Catalogue(), t::kLiensRemedeSymptome, {f::kIndexRemede, f::kIndexSymptome, f::kCoef},
             {{12, 1, 2}});
  InsertRows(Release(), t::kGroupeDeRemedes,
             {f::kIndexGroupeRem, f::kNomGroupeRem, f::kIndexRoot, f::kIndexParent},
             {{1, "Plantes", 1, 0}});
  InsertRow(Release(), t::kLabos, {{f::kNomLabo, "Sorinel"}});
  // Remedy 13 exists only in the release, so it has to be merged first and deleted afterwards.
  // Were the withdrawals applied before the merge, it would still be in the catalogue at the end.
  InsertRows(Release(), t::kRemedes, {f::kIndexRemede, f::kIndexGroupeRem, f::kNomLabo},
             {{13, 1, "Sorinel"}});
  // Twice listed, merged then withdrawn, and one in neither database.
  Release().Execute("DROP TABLE RemedesSupprimer");
  // Recreated without a key, so that 12 can be listed twice.
  Release().Execute("CREATE TABLE RemedesSupprimer (\"Index Remede\" INT)");
  InsertRows(Release(), t::kRemedesSupprimer, {f::kIndexRemede}, {{12}, {13}, {99}, {12}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Index Remede], [Nom Remede] FROM Remedes ORDER BY 1"), "1 | 'Arnica'\n");
  // Links of a deleted remedy are not touched.
  EXPECT_EQ(Dump("SELECT [Index Remede] FROM [Liens Remede-Symptome]"), "12\n");
  // Neither the second 12, already deleted by then, nor the unknown 99 may raise a message.
  EXPECT_TRUE(Seen({"message", "beep"}).empty());
  EXPECT_EQ(LastUpdate(), "34\n");
}

TEST_F(DataUpdateTest, AWithdrawalKeyWithAFractionDeletesNothing) {
  InsertRows(Catalogue(), t::kRemedes, {f::kIndexRemede, f::kNomRemede},
             {{100, "Arnica"}, {101, "Belladonna"}});
  Release().Execute("DROP TABLE RemedesSupprimer");
  Release().Execute("CREATE TABLE RemedesSupprimer (\"Index Remede\" INT)");
  // Rounding or cutting any of these keys would hit a remedy: 100.4 would become 100, 100.5 either
  // 100 or 101, and 99.5 could become 100. The text '100.5' tests the same for a key given as a
  // string. Both remedies must therefore survive.
  Release().Execute("INSERT INTO RemedesSupprimer VALUES (100.5), (100.4), ('100.5'), (99.5)");

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Index Remede] FROM Remedes ORDER BY 1"), "100\n101\n");
  EXPECT_EQ(LastUpdate(), "34\n");
}

}  // namespace
}  // namespace kalimo::testing
