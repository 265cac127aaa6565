// Section 10: re-filing of remedies and symptom groups, refreshed names and
// parents, LastRemede.
#include <algorithm>

#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "dataupdate/Sections.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

TEST_F(DataUpdateTest, RefilingChangesOnlyWhatTheCatalogueHoldsAndCopiesMissingRoots) {
  InsertRow(Catalogue(), t::kRoot, {{f::kIndexRoot, 1}, {f::kNomRoot, "Plantes"}});
  InsertRow(Catalogue(), t::kRemedes, {{f::kIndexRemede, 1}, {f::kIndexGroupeRem, 1}});
  InsertRows(Catalogue(), t::kGroupeDeSymptomes, {f::kIndexGroupeSymp, f::kNomGroupeSymp, f::kIndexRoot},
             {{1, "Ancien 1", 1}, {2, "Ancien 2", 1}});
  InsertRows(Catalogue(), t::kSousGroupeDeSymptomes,
             {f::kIndexSousGroupeSymp, f::kIndexGroupeSymp, f::kNomSousGroupeSymp}, {{1, 1, "Ancien"}});

  // Remedy 1 re-filed into group 3; remedy 50 in neither Remedes table.
  InsertRows(Release(), t::kTriageRem, {f::kIndexRemede, f::kIndexGroupeRem}, {{1, 3}, {50, 3}});
  // Group 1 moved under root 30 (release only), group 9 absent from the
  // catalogue, group 2 under root 77 (in neither database).
  InsertRows(Release(), t::kTriageGrSymp, {f::kIndexGroupeSymp, f::kIndexRoot, f::kNomGroupeSymp},
             {{1, 30, "Émotions"}, {9, 31, "Absent"}, {2, 77, "Sans racine"}});
  InsertRows(Release(), t::kRoot, {f::kIndexRoot, f::kNomRoot, f::kType},
             {{30, "Carte des émotions", 5}, {31, "Autre", 6}});
  // Symptom levels present only in the release, none carried by earlier sections:
  // a group without sub-groups, a sub-group without symptoms, a symptom of key 0.
  InsertRows(Release(), t::kGroupeDeSymptomes, {f::kIndexGroupeSymp, f::kNomGroupeSymp, f::kIndexRoot},
             {{2, "Renommé 2", 1}, {8, "Release seul", 1}});
  InsertRows(Release(), t::kSousGroupeDeSymptomes,
             {f::kIndexSousGroupeSymp, f::kIndexGroupeSymp, f::kNomSousGroupeSymp},
             {{1, 2, "Renommé"}, {7, 2, "Release seul"}});
  InsertRow(Release(), t::kSymptomes, {{f::kIndexSymptome, 0}, {f::kNomSymptome, "zéro"}});
  InsertRow(Release(), t::kSysteme, {{f::kLastRemede, 2700}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Index Remede], [Index GroupeRem] FROM Remedes ORDER BY 1"), "1 | 3\n");
  EXPECT_EQ(Dump("SELECT IndexRoot, NomRoot, Type FROM Root ORDER BY 1"),
            "1 | 'Plantes' | Null\n"
            "30 | 'Carte des émotions' | 5\n"
            "31 | 'Autre' | 6\n");
  // Group 1 re-filed then, with group 2, renamed from the release's Groupe de
  // symptomes where it holds them; group 2 keeps the root its line names.
  EXPECT_EQ(Dump("SELECT [Index GroupeSymp], [Nom GroupeSymp], IndexRoot "
                 "FROM [Groupe de symptomes] ORDER BY 1"),
            "1 | 'Émotions' | 30\n"
            "2 | 'Renommé 2' | 77\n");
  EXPECT_EQ(Dump("SELECT [Index SousGroupeSymp], [Index GroupeSymp], [Nom SousGroupeSymp] "
                 "FROM [Sous-groupe de symptomes] ORDER BY 1"),
            "1 | 2 | 'Renommé'\n");
  EXPECT_EQ(Dump("SELECT [Index Symptome] FROM Symptomes"), "");
  EXPECT_EQ(Dump("SELECT LastRemede FROM Systeme"), "2700\n");
  EXPECT_EQ(Seen({"label Status2 =  2 sur  2", "label Status2 =  3 sur  3"}).size(), 2u);
  EXPECT_TRUE(Seen({"message", "beep"}).empty());
}

// A source query that cannot be opened (the release's Systeme without
// LastRemede) leaves that step out; the other steps and sections still run.
TEST_F(DataUpdateTest, AnUnreadableOrderingSourceLeavesOnlyItsStepOut) {
  Catalogue().Execute("UPDATE Systeme SET LastRemede = 2508");
  Release().Execute("DROP TABLE Systeme");
  Release().Execute("CREATE TABLE Systeme (Version VARCHAR(20))");
  InsertRow(Catalogue(), t::kGroupeDeSymptomes, {{f::kIndexGroupeSymp, 1}, {f::kNomGroupeSymp, "Ancien"}});
  InsertRow(Release(), t::kGroupeDeSymptomes, {{f::kIndexGroupeSymp, 1}, {f::kNomGroupeSymp, "Nouveau"}});
  InsertRow(Release(), t::kProfilNutri, {{f::kIndex, 1}, {f::kNomProfil, "Sportif"}});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT LastRemede, LastUpdate FROM Systeme"), "2508 | 34\n");
  EXPECT_EQ(Dump("SELECT [Nom GroupeSymp] FROM [Groupe de symptomes]"), "'Nouveau'\n");
  EXPECT_EQ(Dump("SELECT [Index] FROM ProfilNutri"), "1\n");
  EXPECT_TRUE(Seen({"message", "beep"}).empty());
}

// The section by itself: the roots merge of section 1 copies every release
// root, so only here does the copy of a re-filed group's root show.
TEST_F(DataUpdateTest, ARefiledGroupsMissingRootIsCopiedFromTheRelease) {
  InsertRow(Catalogue(), t::kGroupeDeSymptomes, {{f::kIndexGroupeSymp, 1}, {f::kNomGroupeSymp, "Ancien"}});
  InsertRow(Release(), t::kTriageGrSymp,
            {{f::kIndexGroupeSymp, 1}, {f::kIndexRoot, 30}, {f::kNomGroupeSymp, "Émotions"}});
  InsertRow(Release(), t::kRoot, {{f::kIndexRoot, 30}, {f::kNomRoot, "Carte des émotions"}, {f::kType, 5}});
  EXPECT_EQ(RunSectionAlone(RunOrderingSection), SectionEnd::kNext);

  EXPECT_EQ(Dump("SELECT IndexRoot, NomRoot, Type FROM Root"), "30 | 'Carte des émotions' | 5\n");
  EXPECT_EQ(Dump("SELECT [Index GroupeSymp], [Nom GroupeSymp], IndexRoot FROM [Groupe de symptomes]"),
            "1 | 'Émotions' | 30\n");
  EXPECT_EQ(ui_.Transcript(), (std::vector<std::string>{"label Status2 =  1 sur  1", "repaint Status2"}));
}

}  // namespace
}  // namespace kalimo::testing
