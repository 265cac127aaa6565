// Section 3: symptoms with the root of their group and their sub-group.
#include <algorithm>

#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

// The catalogue refuses a sub-group whose group it lacks (its foreign key).
TEST_F(DataUpdateTest, ARejectedSubGroupBringsItsGroupAndIsTriedAgain) {
  // The release holds a full chain: symptom 10 points to sub-group 5, that to group 4, and that to
  // root 25. The update has to bring each link for the symptom to keep its sub-group.
  InsertRow(Release(), t::kRoot, {{f::kIndexRoot, 25}, {f::kNomRoot, "Questionnaire"}, {f::kType, 4}});
  InsertRow(Release(), t::kGroupeDeSymptomes,
            {{f::kIndexGroupeSymp, 4}, {f::kNomGroupeSymp, "Sommeil"}, {f::kIndexRoot, 25}});
  InsertRow(Release(), t::kSousGroupeDeSymptomes,
            {{f::kIndexSousGroupeSymp, 5}, {f::kIndexGroupeSymp, 4},
             {f::kNomSousGroupeSymp, "Endormissement"}, {f::kIndexParent, 3}});
  InsertRow(Release(), t::kSymptomes,
            {{f::kIndexSymptome, 10}, {f::kNomSymptome, "Réveils nocturnes"},
             {f::kIndexSousGroupeSymp, 5}, {f::kDetailSymptome, "détail"}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT IndexRoot, NomRoot, Type FROM Root"), "25 | 'Questionnaire' | 4\n");
  EXPECT_EQ(Dump("SELECT [Index GroupeSymp], [Nom GroupeSymp], IndexRoot FROM [Groupe de symptomes]"),
            "4 | 'Sommeil' | 25\n");
  // IndexParent 3 names no sub-group inserted here, yet it must arrive unchanged: the parent is
  // copied as a value and does not hold the row back.
  EXPECT_EQ(Dump("SELECT [Index SousGroupeSymp], [Index GroupeSymp], [Nom SousGroupeSymp], "
                 "IndexParent FROM [Sous-groupe de symptomes]"),
            "5 | 4 | 'Endormissement' | 3\n");
  EXPECT_EQ(Dump("SELECT [Index Symptome], [Nom Symptome], [Index SousGroupeSymp], DetailSymptome "
                 "FROM Symptomes"),
            "10 | 'Réveils nocturnes' | 5 | 'détail'\n");
  // Each symptom row repaints the window and lets its events through.
  const std::vector<std::string> seen = ui_.Transcript();
  const auto counter = std::find(seen.begin(), seen.end(), "label Status2 =  1 sur  1");
  // Must stop the test here, since the next check reads four entries starting at this position.
  ASSERT_NE(counter, seen.end());
  // Comparing four neighbouring entries proves their order as well as their presence: the counter
  // is set, its label repainted, then the window, and only then are events let through.
  EXPECT_EQ(std::vector<std::string>(counter, counter + 4),
            (std::vector<std::string>{"label Status2 =  1 sur  1", "repaint Status2",
                                      "repaint window", "events"}));
  // The release has one symptom, so one repaint in the whole run also shows that no other section
  // repaints the window.
  EXPECT_EQ(Seen({"repaint window"}).size(), 1u);
}

TEST_F(DataUpdateTest, ASymptomTheCatalogueRejectsIsCancelledAndTheLoopGoesOn) {
  // A catalogue that requires a symptom's name.
  Catalogue().Execute("DROP TABLE Symptomes");
  // The new table declares no foreign key, so apart from the primary key, the required name is the
  // only ground for refusing a row.
  Catalogue().Execute(
      "CREATE TABLE Symptomes (\"Index Symptome\" INT NOT NULL PRIMARY KEY, "
      "\"Nom Symptome\" VARCHAR(255) COLLATE NOCASE NOT NULL, \"Index SousGroupeSymp\" INTEGER, "
      "DetailSymptome TEXT COLLATE NOCASE)");
  InsertRow(Catalogue(), t::kGroupeDeSymptomes, {{f::kIndexGroupeSymp, 1}});
  InsertRow(Catalogue(), t::kSousGroupeDeSymptomes,
            {{f::kIndexSousGroupeSymp, 1}, {f::kIndexGroupeSymp, 1}});
  InsertRow(Catalogue(), t::kSymptomes,
            {{f::kIndexSymptome, 2}, {f::kNomSymptome, "Ancien"}, {f::kIndexSousGroupeSymp, 1},
             {f::kDetailSymptome, "ancien"}});
  // Row 1 would be an insertion and row 2 a change, both refused for their Null name. Row 3 is
  // valid and comes last, so it arrives only if the loop survives both refusals.
  InsertRows(Release(), t::kSymptomes,
             {f::kIndexSymptome, f::kNomSymptome, f::kIndexSousGroupeSymp, f::kDetailSymptome},
             {{1, Value(), 1, "nouveau sans nom"},
              {2, Value(), 1, "changé sans nom"},
              {3, "Migraine", 1, Value()}});

  ASSERT_TRUE(Run());
  // Row 2 keeps its old detail as well as its name: the new detail was acceptable by itself, but
  // the edit is dropped as a whole. Row 1 leaves nothing behind.
  EXPECT_EQ(Dump("SELECT [Index Symptome], [Nom Symptome], DetailSymptome FROM Symptomes "
                 "ORDER BY 1"),
            "2 | 'Ancien' | 'ancien'\n"
            "3 | 'Migraine' | Null\n");
  // Refused rows are passed over silently, and the release is still stamped as after a run without
  // refusals.
  EXPECT_TRUE(Seen({"message", "beep"}).empty());
  EXPECT_EQ(LastUpdate(), "34\n");
}

}  // namespace
}  // namespace kalimo::testing
