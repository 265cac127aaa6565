// What changed by name, as the console, the trial window and the saved
// account say it.
#include "app/AccountText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalimo {
namespace {

TEST(ChangeLinesTest, EachListIsOneSentenceInTheSingularOrThePlural) {
  struct Case {
    NamedChange change;
    std::vector<std::string> names;
    std::string expected;
  };
  // Each kind of change appears with one name and with two, because French agreement alters
  // several words at once: "1 remède retiré" becomes "2 remèdes retirés". Names that contain an
  // arrow or a group, such as "Sulfur (groupe 1 → 7)", are handed over ready-made and must come
  // out unaltered.
  const Case cases[] = {
      {NamedChange::kRemedyAdded, {"Arnica"}, "1 nouveau remède : Arnica"},
      {NamedChange::kRemedyAdded, {"Arnica", "Bryonia"}, "2 nouveaux remèdes : Arnica, Bryonia"},
      {NamedChange::kRemedyWithdrawn, {"Valeriana"}, "1 remède retiré : Valeriana"},
      {NamedChange::kRemedyWithdrawn, {"A", "B"}, "2 remèdes retirés : A, B"},
      {NamedChange::kRemedyRenamedOrMoved, {"Sulfur (groupe 1 → 7)"},
       "1 remède renommé ou changé de groupe : Sulfur (groupe 1 → 7)"},
      {NamedChange::kRemedyRenamedOrMoved, {"A → B", "C"},
       "2 remèdes renommés ou changés de groupe : A → B, C"},
      {NamedChange::kSymptomAdded, {"Toux"}, "1 nouveau symptôme : Toux"},
      {NamedChange::kSymptomAdded, {"Toux", "Fièvre"}, "2 nouveaux symptômes : Toux, Fièvre"},
  };
  for (const Case& c : cases) {
    RunAccount account;
    for (const std::string& name : c.names) account.Name(c.change, name);
    // Comparing with a one-element list also proves that the kinds of change without names add no
    // line.
    EXPECT_EQ(ChangeLines(account), std::vector<std::string>{c.expected});
  }
  EXPECT_TRUE(ChangeLines(RunAccount{}).empty());
}

TEST(ChangeLinesTest, ListsKeepTheirOrderNameTheFirstAndWrapAtTheWidth) {
  // The symptoms are named first and the remedies still come out first, so the order of the Name
  // calls does not decide the order of the sentences.
  RunAccount account;
  for (int i = 1; i <= 15; ++i) account.Name(NamedChange::kSymptomAdded, "S" + std::to_string(i));
  account.Name(NamedChange::kRemedyAdded, "Arnica montana");
  account.Name(NamedChange::kRemedyAdded, "Belladonna");
  account.Name(NamedChange::kRemedyAdded, "Bryonia alba");

  // At most two names are shown and the rest counted: 15 - 2 gives "et 13 autres". The first line
  // has 36 characters and " Belladonna," would make 48, over the width of 40. The tail moves down
  // whole: "15 nouveaux symptômes : S1, S2, … et 13" would fit in 39 characters, but "autres"
  // would not.
  EXPECT_EQ(ChangeLines(account, 40, "  ", 2),
            (std::vector<std::string>{
                "3 nouveaux remèdes : Arnica montana,",
                "  Belladonna, … et 1 autre",
                "15 nouveaux symptômes : S1, S2,",
                "  … et 13 autres",
            }));
}

TEST(TableCaptionTest, TablesReadInPlainFrenchAndOthersKeepTheirName) {
  EXPECT_EQ(TableCaption("Groupe de remedes"), "Groupes de remèdes");
  EXPECT_EQ(TableCaption("Liens Rem-Loc"), "Liens terrain – remède");
  EXPECT_EQ(TableCaption("TableInconnue"), "TableInconnue");
}

TEST(AccountLinesTest, TheConsoleTellsWhatChangedByNameBeforeTheCounts) {
  RunAccount account;
  // This must stay a reference, since the counts below are written through it into the account.
  TableCounts& remedies = account.Counts("Mise à jour des remèdes", "Remedes");
  remedies.read = 1;
  remedies.added = 1;
  account.Name(NamedChange::kRemedyAdded, "Arnica");

  const std::vector<std::string> lines = AccountLines(account, false);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Compte rendu :");
  EXPECT_EQ(lines[1], "  1 nouveau remède : Arnica");
  EXPECT_EQ(lines[2],
            "    Table    lues  ajoutées  modifiées  inchangées  refusées  ignorées  supprimées");
  // Figures are right-aligned under their headings by characters, not bytes: the "è" takes two
  // bytes in UTF-8 but one column.
  EXPECT_EQ(lines[4],
            "    Remèdes     1         1          0           0         0         0           0");
}

}  // namespace
}  // namespace kalimo
