// Section 11: nutrition profiles added or overwritten with their replacements.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

const std::vector<std::string> kProfileFields = {f::kIndex,     f::kNomProfil, f::kAgeMin100,
                                                 f::kAgeMax100, f::kSexe,      f::kDetail,
                                                 f::kCommentaire};

TEST_F(DataUpdateTest, ProfilesAreAddedOrOverwrittenWithTheEmptyValueReplacements) {
  InsertRows(Catalogue(), t::kProfilNutri, kProfileFields,
             {{1, "Ancien", 10, 20, 2, "détail", "commentaire"},
              {5, "Catalogue seul", 0, 0, 1, "", ""}});
  InsertRows(Release(), t::kProfilNutri, kProfileFields,
             {{1, Value(), Value(), Value(), Value(), Value(), Value()},
              {2, "Sportif", 1800, 6000, Value(), "Protéines", Value()},
              {3, "Femme enceinte", Value(), 4500, 2, Value(), "suivi"}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Index], NomProfil, AgeMin100, AgeMax100, Sexe, Detail, Commentaire "
                 "FROM ProfilNutri ORDER BY 1"),
            "1 | '' | 0 | 0 | 2 | '' | ''\n"
            "2 | 'Sportif' | 1800 | 6000 | Null | 'Protéines' | ''\n"
            "3 | 'Femme enceinte' | 0 | 4500 | 2 | '' | 'suivi'\n"
            "5 | 'Catalogue seul' | 0 | 0 | 1 | '' | ''\n");
  EXPECT_EQ(Seen({"label Status2 = Profil"}),
            (std::vector<std::string>{"label Status2 = Profil N° 1", "label Status2 = Profil N° 2",
                                      "label Status2 = Profil N° 3"}));
}

TEST_F(DataUpdateTest, AReleaseWithoutProfilesLeavesTheCataloguesAlone) {
  Release().Execute("DROP TABLE ProfilNutri");
  InsertRows(Catalogue(), t::kProfilNutri, kProfileFields, {{5, "Catalogue seul", 0, 0, 1, "", ""}});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Index], NomProfil FROM ProfilNutri"), "5 | 'Catalogue seul'\n");
  EXPECT_TRUE(Seen({"label Status2 = Profil"}).empty());
  EXPECT_EQ(LastUpdate(), "34\n");
}

}  // namespace
}  // namespace kalimo::testing
