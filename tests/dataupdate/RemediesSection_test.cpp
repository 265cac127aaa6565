// Section 2: remedies with their groups and laboratories.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "dataupdate/Sections.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

const std::vector<std::string> kRemedyFields = {f::kIndexRemede, f::kIndexGroupeRem,
                                                f::kNomRemede, f::kDescription, f::kNomLabo};

TEST_F(DataUpdateTest, RemediesBringTheirGroupsAndLaboratories) {
  InsertRow(Catalogue(), t::kRoot, {{f::kIndexRoot, 2}});
  InsertRow(Catalogue(), t::kLabos, {{f::kNomLabo, "Sorinel"}});
  InsertRow(Catalogue(), t::kGroupeDeRemedes,
            {{f::kIndexGroupeRem, 1}, {f::kNomGroupeRem, "Ancien"}, {f::kIndexRoot, 7},
             {f::kIndexParent, 0}});
  InsertRows(Catalogue(), t::kRemedes, kRemedyFields,
             {{1, 1, "Arnica", "ancienne", "Sorinel"}});
  // Release: group 1 renamed under another root and parent, group 5 new under root 23.
  InsertRows(Release(), t::kGroupeDeRemedes,
             {f::kIndexGroupeRem, f::kNomGroupeRem, f::kIndexRoot, f::kIndexParent},
             {{1, "Plantes", 1, 9}, {5, "Oligo", 23, 0}});
  InsertRows(Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo, f::kImageLabo},
             {{"Sorinel", "Rodez", Value()}});
  InsertRows(Release(), t::kRemedes, kRemedyFields,
             {{1, 1, "Arnica", Value(), "Sorinel"},
              {8, 5, "Zinc", "oligo", Value()},
              {0, 1, "zéro", Value(), "Sorinel"}});

  ASSERT_TRUE(Run());
  // An existing group takes the release's name and parent and keeps its root.
  EXPECT_EQ(Dump("SELECT [Index GroupeRem], [Nom GroupeRem], IndexRoot, IndexParent "
                 "FROM [Groupe de remedes] ORDER BY 1"),
            "1 | 'Plantes' | 7 | 9\n"
            "5 | 'Oligo' | 23 | 0\n");
  // Copied fields replaced, empty values included; a remedy without a
  // laboratory is written as it stands; key 0 is never carried.
  EXPECT_EQ(Dump("SELECT [Index Remede], [Index GroupeRem], [Nom Remede], Description, [Nom Labo] "
                 "FROM Remedes ORDER BY 1"),
            "1 | 1 | 'Arnica' | Null | 'Sorinel'\n"
            "8 | 5 | 'Zinc' | 'oligo' | Null\n");
  EXPECT_TRUE(Seen({"message", "beep"}).empty());
}

TEST_F(DataUpdateTest, ALaboratoryInNeitherDatabaseEndsTheRemediesLoop) {
  InsertRows(Release(), t::kGroupeDeRemedes,
             {f::kIndexGroupeRem, f::kNomGroupeRem, f::kIndexRoot, f::kIndexParent},
             {{1, "Plantes", 1, 0}, {2, "Fleurs de Bach", 1, 0}});
  InsertRows(Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo, f::kImageLabo},
             {{"Herbier du Causse", "Millau", Value(Bytes{})}});
  InsertRows(Release(), t::kRemedes, kRemedyFields,
             {{1, 1, "Arnica", Value(), "Herbier du Causse"},
              {2, 2, "Mimulus", Value(), "Inconnu"},
              {3, 1, "Calendula", Value(), "Herbier du Causse"}});
  InsertRow(Catalogue(), t::kGroupeDeSymptomes, {{f::kIndexGroupeSymp, 1}});
  InsertRow(Catalogue(), t::kSousGroupeDeSymptomes,
            {{f::kIndexSousGroupeSymp, 1}, {f::kIndexGroupeSymp, 1}});
  InsertRow(Release(), t::kSymptomes,
            {{f::kIndexSymptome, 1}, {f::kNomSymptome, "Fatigue"}, {f::kIndexSousGroupeSymp, 1}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Index Remede], [Nom Labo] FROM Remedes ORDER BY 1"),
            "1 | 'Herbier du Causse'\n");
  // The group of the stopped remedy was written before its laboratory was looked for.
  EXPECT_EQ(Dump("SELECT [Index GroupeRem] FROM [Groupe de remedes] ORDER BY 1"), "1\n2\n");
  EXPECT_EQ(Dump("SELECT [Nom Labo], [Adresse Labo] FROM Labos"),
            "'Herbier du Causse' | 'Millau'\n");
  EXPECT_EQ(Seen({"message", "beep"}), (std::vector<std::string>{"message [*] Situation anormale"}));
  // The symptoms section follows.
  EXPECT_EQ(Dump("SELECT [Index Symptome] FROM Symptomes"), "1\n");
  EXPECT_EQ(LastUpdate(), "34\n");
}

// The section by itself: section 1 merges every laboratory of the release
// first, so only here does a remedy bring a laboratory along.
TEST_F(DataUpdateTest, ARemedyBringsItsLaboratoryWithAPictureOnlyWhenItHasOne) {
  InsertRows(Release(), t::kGroupeDeRemedes,
             {f::kIndexGroupeRem, f::kNomGroupeRem, f::kIndexRoot, f::kIndexParent},
             {{1, "Plantes", 1, 0}});
  InsertRows(Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo, f::kImageLabo},
             {{"Herbier du Causse", "Millau", Value(Bytes{})},
              {"Laboratoires d'Aubrac", "Laguiole", Value(Bytes{4, 5})}});
  InsertRows(Release(), t::kRemedes, kRemedyFields,
             {{1, 1, "Arnica", Value(), "herbier du causse"},
              {2, 1, "Calendula", Value(), "Laboratoires d'Aubrac"},
              {3, 1, "Bellis", Value(), "Laboratoires d'Aubrac"}});
  EXPECT_EQ(RunSectionAlone(RunRemediesSection), SectionEnd::kNext);
  // The name comes from the remedy, address and picture from the release's laboratory.
  EXPECT_EQ(Dump("SELECT [Nom Labo], [Adresse Labo], ImageLabo FROM Labos ORDER BY 1"),
            "'herbier du causse' | 'Millau' | Null\n"
            "'Laboratoires d'Aubrac' | 'Laguiole' | <2 bytes>\n");
  EXPECT_EQ(Dump("SELECT [Index Remede] FROM Remedes ORDER BY 1"), "1\n2\n3\n");
}

// Names that differ only in the case of accented letters are one laboratory,
// and the remedies' lookup finds it whatever collation the catalogue's
// column declares (a catalogue made by another SQLite tool declares none).
TEST(RemediesLaboratories, AreFoundWithoutRegardToCaseOfAnyLetter) {
  for (bool declared_nocase : {true, false}) {
    FreshInstallation test;
    if (!declared_nocase) {
      test.Catalogue().Execute("DROP TABLE Labos");
      test.Catalogue().Execute(
          "CREATE TABLE Labos (\"Nom Labo\" VARCHAR(50) NOT NULL PRIMARY KEY, "
          "\"Adresse Labo\" VARCHAR(50), ImageLabo BLOB)");
    }
    InsertRows(test.Catalogue(), t::kLabos, {f::kNomLabo, f::kAdresseLabo},
               {{"élixirs du sud", "Sète"}, {"Velmont", "Lyon"}});
    InsertRows(test.Release(), t::kGroupeDeRemedes,
               {f::kIndexGroupeRem, f::kNomGroupeRem, f::kIndexRoot, f::kIndexParent},
               {{1, "Plantes", 1, 0}});
    InsertRows(test.Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo},
               {{"ÉLIXIRS DU SUD", "Sète"}, {"Velmont", "Lyon"}});
    InsertRows(test.Release(), t::kRemedes, kRemedyFields,
               {{1, 1, "Arnica", Value(), "Élixirs du Sud"}, {2, 1, "Belladonna", Value(), "VELMONT"}});

    ASSERT_TRUE(test.Run()) << declared_nocase;
    EXPECT_EQ(test.Dump("SELECT COUNT(*) FROM Labos"), "2\n") << declared_nocase;
    EXPECT_EQ(test.Dump("SELECT [Index Remede], [Nom Labo] FROM Remedes ORDER BY 1"),
              "1 | 'Élixirs du Sud'\n2 | 'VELMONT'\n")
        << declared_nocase;
    EXPECT_TRUE(test.Seen({"message"}).empty()) << declared_nocase;
  }
}

// A key is used as it stands: 100.5 finds no remedy 100 (nor 5.5 remedy 6),
// and the integer field refuses it when it is set, which ends the section's
// unguarded loop without touching the remedies the keys would round to.
TEST(RemediesFractionalKeys, AreNeverRoundedOntoAnotherRemedy) {
  for (const char* key : {"100.5", "5.5", "99.5"}) {
    FreshInstallation test;
    InsertRows(test.Catalogue(), t::kLabos, {f::kNomLabo}, {{"Sorinel"}});
    InsertRows(test.Catalogue(), t::kRemedes, kRemedyFields,
               {{6, 1, "Belladonna", Value(), "Sorinel"}, {100, 1, "Arnica", Value(), "Sorinel"}});
    InsertRows(test.Release(), t::kGroupeDeRemedes,
               {f::kIndexGroupeRem, f::kNomGroupeRem, f::kIndexRoot, f::kIndexParent},
               {{1, "Plantes", 1, 0}});
    InsertRows(test.Release(), t::kLabos, {f::kNomLabo}, {{"Sorinel"}});
    // Written as SQL: the engine's own integer field would refuse the key.
    test.Release().Execute(std::string("INSERT INTO Remedes ([Index Remede], [Index GroupeRem], ") +
                           "[Nom Remede], [Nom Labo]) VALUES (" + key + ", 1, 'Intrus', 'Sorinel')");

    EXPECT_EQ(test.RunEndingError(), errors::kNumericOverflow) << key;
    EXPECT_EQ(test.Dump("SELECT [Index Remede], [Nom Remede] FROM Remedes ORDER BY 1"),
              "6 | 'Belladonna'\n100 | 'Arnica'\n")
        << key;
    EXPECT_EQ(test.LastUpdate(), "33\n") << key;
  }
}

}  // namespace
}  // namespace kalimo::testing
