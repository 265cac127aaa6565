// Section 8: points inserted first, a rejected point updating the catalogue's.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

const std::vector<std::string> kPointFields = {f::kIndexRemede, f::kIndexImageAcu, f::kAbcisse,
                                               f::kOrdonnee,    f::kRayon,         f::kCouleur};
constexpr const char* kDumpPoints =
    "SELECT [Index Remede], IndexImageAcu, Abcisse, Ordonnee, Rayon, Couleur FROM PointsAcu "
    "ORDER BY 1, 2, 3";

void FillPoints(DataUpdateTest& test) {
  InsertRows(test.Catalogue(), t::kPointsAcu, kPointFields, {{5, 2, 10, 20, 3, 255}});
  InsertRows(test.Release(), t::kPointsAcu, kPointFields,
             {{5, 2, 11, 21, 4, 128}, {6, 1, 1, 1, 1, 1}, {7, Value(), 2, 2, 2, 2}});
}

TEST_F(DataUpdateTest, APointRejectedAsADuplicatePairUpdatesThePointOfThatPair) {
  FillPoints(*this);
  ASSERT_TRUE(Run());
  // The point without a picture number is refused by the catalogue's key and
  // cannot be searched for: it is dropped, and no other point takes its values.
  EXPECT_EQ(Dump(kDumpPoints),
            "5 | 2 | 11 | 21 | 4 | 128\n"
            "6 | 1 | 1 | 1 | 1 | 1\n");
  // Every point is offered; the total counts non-empty picture numbers only.
  EXPECT_EQ(Seen({"label Status2 =  3 sur  2"}).size(), 1u);
}

TEST_F(DataUpdateTest, ACatalogueAcceptingDuplicatePairsGetsASecondPoint) {
  Catalogue().Execute("DROP TABLE PointsAcu");
  Catalogue().Execute(
      "CREATE TABLE PointsAcu (\"Index Remede\" INTEGER, IndexImageAcu INTEGER, "
      "Abcisse SMALLINT, Ordonnee SMALLINT, Rayon SMALLINT, Couleur INTEGER)");
  FillPoints(*this);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump(kDumpPoints),
            "5 | 2 | 10 | 20 | 3 | 255\n"
            "5 | 2 | 11 | 21 | 4 | 128\n"
            "6 | 1 | 1 | 1 | 1 | 1\n"
            "7 | Null | 2 | 2 | 2 | 2\n");
}

}  // namespace
}  // namespace kalimo::testing
