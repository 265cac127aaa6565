// Section 11: nutrition profiles added or overwritten with their replacements.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/EngineError.h"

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

// Release profiles written as SQL: the engine's own integer field would refuse
// the keys these tests need.
void InsertReleaseProfile(Database& release, const std::string& key, const std::string& name) {
  release.Execute("INSERT INTO ProfilNutri ([Index], NomProfil, AgeMin100, AgeMax100, Sexe) VALUES (" +
                  key + ", '" + name + "', 1, 1, 1)");
}

// The first profile's key is set step-tolerant: a key that cannot be set
// (a fraction, out of range) drops the profile instead of writing it without
// a key, at this run and the next. A later profile's key is set unguarded.
TEST(NutritionProfileKeys, AKeyThatCannotBeSetIsNeverWritten) {
  struct Case {
    const char* first_key;
    const char* second_key;
    int ending_error;
  };
  const Case cases[] = {
      {"2.5", "3", 0},
      {"1099511627776", "3", 0},
      {"3", "2.5", errors::kNumericOverflow},
      {"3", "1099511627776", errors::kNumericOverflow},
  };
  for (const Case& c : cases) {
    FreshInstallation test;
    InsertRows(test.Catalogue(), t::kProfilNutri, kProfileFields,
               {{2, "Catalogue", 0, 0, 1, "", ""}});
    InsertReleaseProfile(test.Release(), c.first_key, "Premier");
    InsertReleaseProfile(test.Release(), c.second_key, "Second");
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(test.RunEndingError(), c.ending_error) << c.first_key << " " << c.second_key;
    }
    const std::string written = c.ending_error == 0 ? "3 | 'Second'\n" : "3 | 'Premier'\n";
    EXPECT_EQ(test.Dump("SELECT [Index], NomProfil FROM ProfilNutri ORDER BY [Index] IS NULL, 1"),
              "2 | 'Catalogue'\n" + written)
        << c.first_key << " " << c.second_key;
    EXPECT_EQ(test.LastUpdate(), c.ending_error == 0 ? "34\n" : "33\n");
  }
}

// The Update of every profile is unguarded: a keyed query that fails ends the
// data update with its own error on the first profile as on any other.
TEST(NutritionProfileKeys, AFailingKeyedQueryEndsTheRunFromTheFirstProfileOn) {
  struct Case {
    const char* name;
    const char* key;
    int ending_error;
  };
  const Case cases[] = {
      {"a key that is no number", "'deux'", errors::kTypeConversion},
      {"a catalogue table without Index", "2", errors::kFieldNotRecognized},
  };
  for (const Case& c : cases) {
    FreshInstallation test;
    if (c.ending_error == errors::kFieldNotRecognized) {
      test.Catalogue().Execute("DROP TABLE ProfilNutri");
      test.Catalogue().Execute("CREATE TABLE ProfilNutri (NomProfil VARCHAR(64))");
    }
    InsertReleaseProfile(test.Release(), c.key, "Premier");
    EXPECT_EQ(test.RunEndingError(), c.ending_error) << c.name;
    EXPECT_EQ(test.LastUpdate(), "33\n") << c.name;
  }
}

}  // namespace
}  // namespace kalimo::testing
