// The lines of the small windows' lists, read as the person reads them.
#include "app/TaskLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalimo {
namespace {

// Fills an account by hand and compares the whole list, so a change in order, spacing or wording
// fails here. The leading "\b" marks heading lines and tabs separate the columns.
TEST(TaskLinesTest, TheTrialsAccountShowsCountsByTableAndEveryRefusalWithItsReason) {
  RunAccount account;
  // The reference lets the counters be set in place. The four values come out in the row "4 1 2
  // 1", followed by zeros for refused, passed over and deleted.
  TableCounts& labos = account.Counts("Mise à jour des labos", "Labos");
  labos.read = 4;
  labos.added = 1;
  labos.changed = 2;
  labos.unchanged = 1;
  account.Counts("Mise à jour des labos", "Root");  // nothing counted: left out
  TableCounts& remedes = account.Counts("Mise à jour des remèdes", "Remedes");
  remedes.read = 3;
  // The total is set by hand: the two Refuse calls below record the details, and the row still
  // shows 2.
  remedes.refused = 2;
  remedes.deleted = 1;
  account.Refuse(remedes, "12", "Nom Remede", 3163, "Le champ est trop petit.");
  // With an empty field name the line goes straight from the key to the error, without the "champ"
  // part.
  account.Refuse(remedes, "@13", "", 3022, "Doublon.");
  remedes.passed_over = 5;
  // One counter other than zero is enough for a row: nothing was read here, yet the table is
  // listed with its 57 unchanged rows.
  account.Counts("Rangement des remèdes", "Sous-groupe de symptomes").unchanged = 57;
  account.Name(NamedChange::kRemedyWithdrawn, "Valeriana officinalis");

  // The named changes come first, then the counts, the refusals and the structure changes. Count
  // rows use a readable table name ("Remèdes"), while refusal lines keep the raw one ("Remedes").
  EXPECT_EQ(AccountListLines(account, {"Champ ajouté : Systeme.LastUpdate"}),
            (std::vector<std::string>{
                "\bCe qui change",
                "    1 remède retiré : Valeriana officinalis",
                "",
                "\bSection et table\tlues\tajoutées\tmodifiées\tinchangées\trefusées\tignorées"
                "\tsupprimées",
                "\bMise à jour des labos",
                "    Laboratoires\t4\t1\t2\t1\t0\t0\t0",
                "\bMise à jour des remèdes",
                "    Remèdes\t3\t0\t0\t0\t2\t5\t1",
                "\bRangement des remèdes",
                "    Sous-groupes de symptômes\t0\t0\t0\t57\t0\t0\t0",
                "",
                "\bLignes refusées et pourquoi (2)",
                "    Mise à jour des remèdes : table Remedes, clé « 12 », champ Nom Remede : "
                "Erreur No  3163   Le champ est trop petit.",
                "    Mise à jour des remèdes : table Remedes, clé « @13 » : Erreur No  3022   "
                "Doublon.",
                "",
                "\bModifications de structure (sur la copie)",
                "    Champ ajouté : Systeme.LastUpdate",
            }));
  // As many widths as the header row has cells: the section and table, then seven counters.
  EXPECT_EQ(AccountColumnWidths().size(), 8u);
}

TEST(TaskLinesTest, CopiesShowTheirDateReleaseAndSize) {
  std::tm made{};
  made.tm_year = 2026 - 1900;
  // Months count from 0 in std::tm, so 11 is December.
  made.tm_mon = 11;
  made.tm_mday = 17;
  made.tm_hour = 6;
  made.tm_min = 15;
  made.tm_sec = 2;
  // A negative value leaves mktime to work out whether summer time applies, so the local hour
  // stays 06:15:02.
  made.tm_isdst = -1;
  // One copy for each wording of the second column: a known update number, none recorded, an
  // unreadable record, and a known number with the catalogue's former place. 1536 * 1024 bytes is
  // 1.5 Mo; 700 bytes round up to 1 Ko.
  const std::vector<BackupCopy> copies = {
      {.path = "/c/Kalimo.mdb.avant-34", .made = std::mktime(&made), .last_update = 33,
       .size = 1536 * 1024, .original = true, .record_problem = {}, .made_elsewhere = {}},
      {.path = "/c/Kalimo.mdb.avant-34.1", .made = std::mktime(&made), .last_update = {},
       .size = 700, .original = false, .record_problem = {}, .made_elsewhere = {}},
      {.path = "/c/Kalimo.mdb.copie-1", .made = std::mktime(&made), .last_update = {},
       .size = 700, .original = false, .record_problem = "elle manque", .made_elsewhere = {}},
      {.path = "/c/Kalimo.mdb.copie-2", .made = std::mktime(&made), .last_update = 34,
       .size = 700, .original = false, .record_problem = {},
       .made_elsewhere = "/ancien/Kalimo.mdb"}};
  EXPECT_EQ(CopyListLines(copies),
            (std::vector<std::string>{
                "\bCopie faite le\tBase à la mise à jour\tTaille",
                "17/12/2026 à 06:15:02\tN° 33\t1,5 Mo",
                "17/12/2026 à 06:15:02\tavant la mise à jour N° 34\t1 Ko",
                "17/12/2026 à 06:15:02\tfiche illisible\t1 Ko  (fiche illisible : elle manque)",
                "17/12/2026 à 06:15:02\tN° 34\t1 Ko  (faite quand la base était à "
                "/ancien/Kalimo.mdb)"}));
  // The fourth copy is used because its made_elsewhere adds the closing sentence to the question.
  EXPECT_EQ(PutBackQuestion(copies[3], "/c/Kalimo.mdb"),
            "Remettre en place la copie du 17/12/2026 à 06:15:02 (mise à jour N° 34) ?\n"
            "/c/Kalimo.mdb.copie-2\nElle remplacera la base de données /c/Kalimo.mdb.\n"
            "Cette copie : faite quand la base était à /ancien/Kalimo.mdb.");
}

TEST(TaskLinesTest, SizesReadAsAPersonReadsThem) {
  // The cases sit on both sides of each rounding step. Ko round up, so 1025 bytes give 2 Ko and
  // 1048575 give 1024 Ko; one byte more changes the unit to Mo. 5u << 29 is 2.5 times 2^30, and
  // needs the unsigned literal because it exceeds a 32-bit int.
  const std::pair<std::uintmax_t, const char*> cases[] = {
      {0, "0 Ko"},         {1, "1 Ko"},
      {1024, "1 Ko"},      {1025, "2 Ko"},
      {1048575, "1024 Ko"}, {1048576, "1,0 Mo"},
      {5u << 29, "2,5 Go"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(TaskLinesTest, EachEndOfATrialOrARestoreIsSaidInPlainWords) {
  // One report is reused, so each sentence depends on the task and end set just before it.
  RunReport report;
  report.task = RunTask::kRestore;
  report.end = RunEnd::kSucceeded;
  EXPECT_EQ(OutcomeSentence(report), "La copie a été remise en place.");
  report.end = RunEnd::kCancelled;
  EXPECT_EQ(OutcomeSentence(report), "Remise en place annulée : la base n'a pas changé.");
  report.task = RunTask::kDryRun;
  report.end = RunEnd::kFailed;
  EXPECT_EQ(OutcomeSentence(report),
            "L'essai s'est arrêté ; la base de données n'a pas été modifiée.");
}

}  // namespace
}  // namespace kalimo
