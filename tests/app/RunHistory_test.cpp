// The reports kept in the user's state folder: where, how many, what the
// history lists, and a folder that cannot be written.
#include "app/RunHistory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "TempDir.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteTextFile;

class VariablesEnv : public Env {
 public:
  explicit VariablesEnv(std::map<std::string, std::string> variables)
      : variables_(std::move(variables)) {}
  std::optional<std::string> GetVariable(const std::string& name) const override {
    const auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, std::string> variables_;
};

RunReport Report(const std::string& catalogue, RunTask task, RunEnd end, std::int64_t ended) {
  RunReport report;
  report.release = 34;
  report.task = task;
  report.catalogue_path = catalogue;
  report.started = RunReport::Clock::time_point(std::chrono::seconds(ended - 60));
  report.ended = RunReport::Clock::time_point(std::chrono::seconds(ended));
  report.end = end;
  return report;
}

// Local times in the texts: the tests read them in UTC.
class RunHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) saved_tz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_tz_) {
      setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> saved_tz_;
  TempDir dir_;
};

TEST_F(RunHistoryTest, FolderFollowsTheXdgBaseDirectoryRules) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/kalimo-update"},
      {{{"HOME", "/h"}}, "/h/.local/state/kalimo-update"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/state/kalimo-update"},
      // A relative path is ignored, as the XDG base directory rules say.
      {{{"XDG_STATE_HOME", "state"}, {"HOME", "/h"}}, "/h/.local/state/kalimo-update"},
      {{{"HOME", "relative"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HistoryFolder(VariablesEnv(c.variables)), c.expected)
        << c.variables.size() << " variables";
  }
}

TEST_F(RunHistoryTest, KeepsTheNewestTwentyAndLeavesOtherFilesAlone) {
  const std::string folder = dir_.File("state/kalimo-update");
  KeepReport(folder, Report("/first.mdb", RunTask::kUpdate, RunEnd::kSucceeded, 1797500000));
  WriteTextFile(fs::path(folder) / "notes.json", "{}");
  for (int i = 1; i < 25; ++i) {
    KeepReport(folder, Report("/c" + std::to_string(i) + ".mdb", RunTask::kDryRun,
                              RunEnd::kSucceeded, 1797500000 + i));
  }
  const std::vector<KeptReport> kept = KeptReports(folder);
  ASSERT_EQ(kept.size(), kReportsKept);
  // Newest first: runs 24 down to 5; the first ones went.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].catalogue, "/c" + std::to_string(24 - i) + ".mdb");
  }
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++files;
    EXPECT_FALSE(entry.path().filename().string().find(".partiel") != std::string::npos);
  }
  EXPECT_EQ(files, kReportsKept + 1);
  EXPECT_TRUE(fs::exists(fs::path(folder) / "notes.json"));
}

TEST_F(RunHistoryTest, AFolderThatCannotBeMadeRaisesAndChangesNothing) {
  // A file where the folder should be: refused even to root.
  WriteTextFile(dir_.path() / "state", "pas un dossier");
  const std::string folder = dir_.File("state/kalimo-update");
  EXPECT_THROW(KeepReport(folder, Report("/c.mdb", RunTask::kUpdate, RunEnd::kFailed, 1)),
               std::system_error);
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "state"));
  EXPECT_EQ(ReportNotKeptText(folder, "ce n'est pas un dossier"),
            "Le compte rendu n'a pas pu être gardé dans " + folder +
                " : ce n'est pas un dossier ; l'opération n'en dépend pas.");
}

TEST_F(RunHistoryTest, HistoryListsStartTaskOutcomeReleasesCatalogueAndReason) {
  const std::string folder = dir_.File("kalimo-update");
  EXPECT_EQ(HistoryText(folder), "Aucun compte rendu gardé dans " + folder + ".\n");
  EXPECT_EQ(LastRunText(folder), "Dernière opération : aucune n'a été gardée.");
  // Started 2026-12-17 09:05:59 UTC and the two minutes after; each ended a minute later.
  RunReport failed = Report("/srv/Kalimo.mdb", RunTask::kUpdate, RunEnd::kFailed, 1797498419);
  failed.reason = "Erreur No 3022\r\nClé en double";
  failed.catalogue_release_before = 33;
  failed.catalogue_release_after = 33;
  KeepReport(folder, failed);
  RunReport restored = Report("/srv/Kalimo.mdb", RunTask::kRestore, RunEnd::kSucceeded, 1797498479);
  restored.catalogue_release_before = 34;
  KeepReport(folder, restored);
  RunReport refused = Report("/srv/Kalimo.mdb", RunTask::kDryRun, RunEnd::kRefused, 1797498539);
  refused.refusal = "Impossible de trouver la base de données de la mise à jour";
  KeepReport(folder, refused);
  // A file of the kept name that is not a report is passed over, and named.
  const std::string other = (fs::path(folder) / "20261217-090000-000000-1.json").string();
  WriteTextFile(other, "pas du JSON");

  EXPECT_EQ(HistoryText(folder),
            "Comptes rendus gardés dans " + folder + " (le plus récent d'abord) :\n"
            "17/12/2026 09:07:59  essai            refus       — → —    /srv/Kalimo.mdb\n"
            "    Raison : Impossible de trouver la base de données de la mise à jour\n"
            "17/12/2026 09:06:59  remise en place  réussite    34 → —   /srv/Kalimo.mdb\n"
            "17/12/2026 09:05:59  mise à jour      échec       33 → 33  /srv/Kalimo.mdb\n"
            "    Raison : Erreur No 3022 Clé en double\n"
            "Fichiers passés (plus de 1 Mo, ou pas un compte rendu) :\n  " + other + "\n");
  EXPECT_EQ(LastRunText(folder),
            "Dernière opération : essai du 17/12/2026 09:07:59, refus. (1 fichier(s) "
            "passé(s) : voir kalimo-update --history)");
  const std::vector<KeptReport> kept = KeptReports(folder);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[2].reason, "Erreur No 3022\r\nClé en double");
  EXPECT_EQ(kept[2].catalogue_release_before, 33);
  EXPECT_EQ(kept[1].catalogue_release_after, std::nullopt);
  EXPECT_EQ(HistoryText(std::nullopt),
            "Aucun dossier pour les comptes rendus : ni $XDG_STATE_HOME ni $HOME.\n");
}

TEST_F(RunHistoryTest, AKeptReportGivesBackItsAccount) {
  const std::string folder = dir_.File("kalimo-update");
  RunReport report = Report("/srv/Kalimo.mdb", RunTask::kDryRun, RunEnd::kSucceeded, 1797498419);
  TableCounts& laboratories = report.account.Counts("Mise à jour des labos", "Labos");
  laboratories.read = 4;
  laboratories.added = 1;
  laboratories.changed = 2;
  laboratories.unchanged = 1;
  TableCounts& roots = report.account.Counts("Mise à jour des labos", "Root");
  roots.read = 7;
  roots.refused = 1;
  roots.passed_over = 2;
  roots.deleted = 3;
  report.account.Refuse(roots, "12", "Nom", 3163, "Le champ est trop petit.");
  report.account.Name(NamedChange::kRemedyWithdrawn, "Valeriana officinalis");
  for (std::size_t i = 0; i <= RunAccount::kNamedRows; ++i) {
    report.account.Name(NamedChange::kSymptomAdded, "Symptôme " + std::to_string(i));
  }
  KeepReport(folder, report);

  const std::vector<KeptReport> kept = KeptReports(folder);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].account.Tables(), report.account.Tables());
  EXPECT_EQ(kept[0].account.Refusals(), report.account.Refusals());
  for (const NamedChange change : kNamedChanges) {
    EXPECT_EQ(kept[0].account.Named(change), report.account.Named(change));
  }
}

}  // namespace
}  // namespace kalimo
