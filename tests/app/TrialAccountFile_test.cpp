// The trial's account saved as text: what the file holds and what the box says.
#include "app/TrialAccountFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "TempDir.h"
#include "app/AccountText.h"

namespace kalimo {
namespace {

// Binary mode keeps the line ends as written, so the comparison is byte for byte. A file that
// can't be opened gives an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The least a finished trial needs. No release date is set, hence "date inconnue" in the saved
// text, and the account stays empty until a test adds to it.
RunReport TrialReport() {
  RunReport report;
  report.release = 34;
  report.task = RunTask::kDryRun;
  report.catalogue_path = "/srv/kalimo/Kalimo.mdb";
  report.end = RunEnd::kSucceeded;
  return report;
}

TEST(TrialAccountFileTest, SavesTheWholeAccountAndSaysWhere) {
  const testing::TempDir dir;
  const std::string path = dir.File("essai.txt");
  const SavedAccount saved =
      SaveTrialAccount(path, TrialReport(), {"Champ ajouté : Systeme.LastUpdate"});
  EXPECT_TRUE(saved.saved);
  EXPECT_EQ(saved.message, "Le compte rendu de l'essai a été enregistré dans " + path + ".");
  // An account with no counts or refusals adds no section, so the structure changes follow the
  // outcome directly.
  EXPECT_EQ(ReadWhole(path),
            "Essai de la mise à jour N° 34 du date inconnue\n"
            "Base de données : /srv/kalimo/Kalimo.mdb\n"
            "Essai terminé : la base de données n'a pas été modifiée.\n"
            "Modifications de structure (sur la copie) :\n"
            "  Champ ajouté : Systeme.LastUpdate\n");
}

// The console shows the first refusals only; the saved account keeps them all.
TEST(TrialAccountFileTest, KeepsEveryRefusalTheReportKept) {
  RunReport report = TrialReport();
  TableCounts& remedies = report.account.Counts("Mise à jour des remèdes", "Remedes");
  remedies.read = 30;
  // Derived from the console's limit, so the test still goes past it if that limit changes.
  const std::size_t refusals = kRefusalsShown + 5;
  for (std::size_t i = 0; i < refusals; ++i) {
    report.account.Refuse(remedies, "R" + std::to_string(i), "Nom Remede", 3163,
                          "Le champ est trop petit.");
  }
  const std::string text = TrialAccountText(report, {});
  for (std::size_t i = 0; i < refusals; ++i) {
    // The closing quote mark is part of the search: without it, "R1" would also be found in "R10"
    // and a lost refusal could go unnoticed.
    EXPECT_NE(text.find("clé « R" + std::to_string(i) + " »"), std::string::npos) << i;
  }
  EXPECT_EQ(text.find("autres refus"), std::string::npos);
}

TEST(TrialAccountFileTest, AFolderThatIsNotThereIsToldAndNothingIsWritten) {
  const testing::TempDir dir;
  // The "absent" folder is never created, so the file can't be opened for writing.
  const std::string path = dir.File("absent/essai.txt");
  const SavedAccount saved = SaveTrialAccount(path, TrialReport(), {});
  EXPECT_FALSE(saved.saved);
  // Only the start of the message is compared; the reason after the colon is left free.
  EXPECT_TRUE(saved.message.starts_with("Le compte rendu n'a pas pu être enregistré dans " + path +
                                        " : "))
      << saved.message;
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TrialAccountFileTest, ProposesANameDatedToTheSecond) {
  // regex_match must cover the whole name, so extra text before or after it fails. The name is
  // asked for again if the check fails, so the one printed may be a second later than the one
  // tested.
  EXPECT_TRUE(std::regex_match(ProposedAccountName(),
                               std::regex(R"(essai-kalimo-\d{4}-\d{2}-\d{2}-\d{6}\.txt)")))
      << ProposedAccountName();
}

}  // namespace
}  // namespace kalimo
