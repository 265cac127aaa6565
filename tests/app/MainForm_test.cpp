#include "app/MainForm.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FailingVfs.h"
#include "ShortBusyTimeout.h"
#include "SmallDisk.h"
#include "FileFacts.h"
#include "ListedProcessesEnv.h"
#include "app/AccountText.h"
#include "SampleInstallationFixture.h"
#include "TableDump.h"
#include "TempDir.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "host/IniFile.h"
#include "pe/PeImage.h"
#include "safeguard/Backup.h"
#include "safeguard/CopyRecord.h"
#include "safeguard/DiskRoom.h"
#include "safeguard/RunLock.h"
#include "sample/SampleContent.h"
#include "RecordingUi.h"

namespace kalimo {
namespace {

using testing::SampleInstallation;
using testing::TempDir;
using testing::WriteTextFile;

constexpr const char* kInstallTitle = "KalimoWare, complément d'installation";

// The three folders of the search, all under one temporary folder; the
// host's processes those the test says run.
class TestEnv : public testing::ListedProcessesEnv {
 public:
  explicit TestEnv(std::map<std::string, std::string> variables, std::string windows_directory)
      : variables_(std::move(variables)), windows_directory_(std::move(windows_directory)) {}
  std::optional<std::string> GetVariable(const std::string& name) const override {
    auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return found->second;
  }
  std::string WindowsDirectory() const override { return windows_directory_; }

 private:
  std::map<std::string, std::string> variables_;
  std::string windows_directory_;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Marks in expected texts and the paths they stand for.
using Marks = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> WithPaths(std::vector<std::string> lines, const Marks& marks) {
  for (std::string& line : lines) {
    for (const auto& [mark, path] : marks) {
      for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark)) {
        line.replace(at, mark.size(), path);
      }
    }
  }
  return lines;
}

std::string Dump(const std::string& path, const std::string& sql) {
  Database db = Engine::OpenDatabase(path, {.read_only = true}, Engine::ConnectString(""));
  return testing::DumpTable(db, sql);
}

// A sample installation whose Kalimo.ini the search finds in the user's
// folder; the shared folder and the Windows directory are empty.
struct Installation {
  Installation()
      : env({{"XDG_CONFIG_HOME", sample.ConfigHome()}, {"XDG_CONFIG_DIRS", empty.File("shared")}},
            empty.File("windows")) {}

  MainFormOptions Options() const {
    MainFormOptions options;
    options.release_path = sample.ToolDirectory() + "/KalimoUD.mdb";
    options.settings = ToolSettings{"", kDefaultApplicationTitle};
    options.env = &env;
    return options;
  }

  void WriteIni(const std::string& host_directory) const {
    WriteTextFile(sample.IniPath(), "[Files]\nKalimo Directory=" + host_directory +
                                        "\nDataBase=" + sample.CataloguePath() + "\n");
  }

  SampleInstallation sample;
  TempDir empty;
  TestEnv env;
};

class MainFormTest : public ::testing::Test {
 protected:
  // Load and activation, as the window does when it opens.
  MainForm& Open() {
    form_.emplace(ui_, installation_.Options());
    form_->Load();
    form_->Activate();
    return *form_;
  }

  std::string LastUpdate() {
    return Dump(sample_.CataloguePath(), "SELECT LastUpdate FROM Systeme");
  }

  Installation installation_;
  const SampleInstallation& sample_ = installation_.sample;
  RecordingUi ui_;
  std::optional<MainForm> form_;
};

TEST_F(MainFormTest, LoadSetsTheReleaseAndRoundsTwipsPerPixelHalfToEven) {
  const std::pair<double, int> cases[] = {{15, 15}, {12, 12}, {14.5, 14}, {15.5, 16}, {13.4, 13}};
  for (auto [measured, stored] : cases) {
    SCOPED_TRACE(measured);
    RecordingUi ui;
    ui.twips_per_pixel = measured;
    MainForm form(ui, installation_.Options());
    form.Load();
    EXPECT_EQ(form.IntVersion(), 34);
    EXPECT_EQ(form.IntTwipsPerPixelX(), stored);
    EXPECT_EQ(form.IntTwipsPerPixelY(), stored);
    EXPECT_EQ(ui.Transcript(), (std::vector<std::string>{"label Status1 = ", "label Status2 = "}));
  }
}

TEST_F(MainFormTest, PassingChecksLeaveTheWindowTopmostAndWaiting) {
  // Version 3.0 is the first accepted; a trailing separator is dropped.
  pe::WritePeFile(sample_.ExePath(), {.file_version = std::array<std::uint16_t, 4>{3, 0, 0, 0}});
  installation_.WriteIni(sample_.HostDirectory() + "/");
  // Halves of a pixel: the quotients 37.5 and 22.5 go to their even neighbours.
  ui_.geometry = {562.5, 337.5, 9495, 5475};

  MainForm& form = Open();

  EXPECT_EQ(form.outcome(), Outcome::kWaiting);
  EXPECT_EQ(ui_.Lines({"zorder", "message", "beep", "unload"}),
            std::vector<std::string>{"zorder topmost 38 22 633 365"});
  EXPECT_EQ(form.HostDirectory(), sample_.HostDirectory());
  EXPECT_EQ(form.IniFilePath(), sample_.ConfigHome() + "/Kalimoware//Kalimo.ini");
}

TEST_F(MainFormTest, EachFailedCheckShowsItsMessageAndClosesTheWindow) {
  const std::string topmost = "zorder topmost 267 200 633 365";
  const std::string not_topmost = "zorder notopmost 267 200 633 365";
  struct Case {
    const char* name;
    std::function<void(const Installation&, MainFormOptions&)> setup;
    std::vector<std::string> expected;
  };
  const auto version = [](std::uint16_t major, std::uint16_t minor) {
    return [=](const Installation& t, MainFormOptions&) {
      pe::WritePeFile(t.sample.ExePath(),
                      {.file_version = std::array<std::uint16_t, 4>{major, minor, 0, 0}});
    };
  };
  const std::string stop_text =
      "message [Kalimoware, mise à jour impossible] Cette mise à jour n'est compatible qu'avec les "
      "versions 3 ou supérieures\\nLa version de votre Kalimoware est : ";
  const Case cases[] = {
      {"no Kalimo.ini anywhere",
       [](const Installation& t, MainFormOptions&) { std::filesystem::remove(t.sample.IniPath()); },
       {topmost, "beep", "message [*] Impossible de trouver le fichier '/Kalimo.ini", not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le Répertoire de Kalimo.ini",
        "unload"}},
      {"--ini names no file",
       [](const Installation& t, MainFormOptions& o) {
         o.ini_override = t.empty.File("Kalimo.ini");
       },
       {topmost, not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le Répertoire de Kalimo.ini\\nFichier cherché : "
            "{empty}/Kalimo.ini (option --ini) : fichier ou dossier introuvable.",
        "unload"}},
      {"--ini names a folder",
       [](const Installation& t, MainFormOptions& o) { o.ini_override = t.sample.HostDirectory(); },
       {topmost, not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le Répertoire de Kalimo.ini\\nFichier cherché : {host} "
            "(option --ini) : c'est un dossier, pas un fichier.",
        "unload"}},
      {"install directory missing",
       [](const Installation& t, MainFormOptions&) { t.WriteIni(t.empty.File("Kalimoware")); },
       {topmost, not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le Répertoire de KalimoWare\\nChemin cherché : "
            "{empty}/Kalimoware (clé « Kalimo Directory » de {ini}) : fichier ou dossier "
            "introuvable.",
        "unload"}},
      {"install directory hidden",
       [](const Installation& t, MainFormOptions&) {
         std::filesystem::create_directories(t.empty.File(".kalimo"));
         t.WriteIni(t.empty.File(".kalimo"));
       },
       {topmost, not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le Répertoire de KalimoWare\\nChemin cherché : "
            "{empty}/.kalimo (clé « Kalimo Directory » de {ini}) : son nom commence par un "
            "point : il compte comme caché.",
        "unload"}},
      {"install directory empty",
       [](const Installation& t, MainFormOptions&) { t.WriteIni(""); },
       {topmost, not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le Répertoire de KalimoWare\\nLa clé « Kalimo Directory » "
            "de la section [Files] de {ini} est absente ou vide.",
        "unload"}},
      {"install directory names a file",
       [](const Installation& t, MainFormOptions&) { t.WriteIni(t.sample.ExePath()); },
       {topmost, not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le fichier Kalimo.exe\\nFichier cherché : {host}/Kalimo.exe/"
            "Kalimo.exe : une partie du chemin n'est pas un dossier.",
        "unload"}},
      {"Kalimo.exe missing",
       [](const Installation& t, MainFormOptions&) { std::filesystem::remove(t.sample.ExePath()); },
       {topmost, not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le fichier Kalimo.exe\\nFichier cherché : {host}/Kalimo.exe : "
            "fichier ou dossier introuvable.",
        "unload"}},
      {"Kalimo.exe without version",
       [](const Installation& t, MainFormOptions&) { pe::WritePeFile(t.sample.ExePath(), {}); },
       {topmost, not_topmost,
        std::string("message [") + kInstallTitle +
            "] Impossible de trouver le fichier Kalimo.exe\\nFichier cherché : {host}/Kalimo.exe : "
            "il ne porte pas de numéro de version.",
        "unload"}},
      {"version 2.99",
       version(2, 99),
       {topmost, not_topmost, stop_text + " 2. 99 {stop}", "unload"}},
      {"version word negative",
       version(32768, 0),
       {topmost, not_topmost, stop_text + " 32768. 0 {stop}", "unload"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation installation;
    MainFormOptions options = installation.Options();
    c.setup(installation, options);
    RecordingUi ui;
    MainForm form(ui, options);
    form.Load();
    form.Activate();

    // The paths of this installation in the expected texts.
    const Marks marks = {{"{ini}", form.IniFilePath()},
                         {"{empty}", installation.empty.path().string()},
                         {"{host}", installation.sample.HostDirectory()}};
    EXPECT_EQ(ui.Lines({"zorder", "message", "beep", "unload"}), WithPaths(c.expected, marks));
    EXPECT_EQ(form.outcome(), Outcome::kFailed);
    EXPECT_EQ(ExitStatus(form.outcome()), 1);
  }
}

TEST_F(MainFormTest, AKalimoIniLargerThanAnyProfileFileIsRefusedByName) {
  Installation installation;
  std::filesystem::resize_file(installation.sample.IniPath(), kMaxIniFileSize + 1);
  RecordingUi ui;
  MainForm form(ui, installation.Options());
  form.Load();
  form.Activate();
  EXPECT_EQ(ui.Lines({"message", "unload"}),
            (std::vector<std::string>{
                std::string("message [") + kInstallTitle + "] Le fichier de configuration " +
                    form.IniFilePath() +
                    " est trop volumineux (plus de 4 Mo) pour être un fichier de configuration : "
                    "il n'est pas lu.",
                "unload"}));
  EXPECT_EQ(form.outcome(), Outcome::kFailed);
}

TEST_F(MainFormTest, FullRunEndsWithInstallationTermineeAndStampsTheRelease) {
  MainForm& form = Open();
  form.BoutonOK_Click();

  EXPECT_EQ(form.outcome(), Outcome::kCompleted);
  EXPECT_EQ(ExitStatus(form.outcome()), 0);
  EXPECT_EQ(ui_.Lines({"zorder", "message", "beep", "unload", "pointer", "label Wait"}),
            (std::vector<std::string>{
                "zorder topmost 267 200 633 365",
                "pointer hourglass",
                "label Wait = Veuillez patienter\\r\\nInstallation en cours",
                "pointer default",
                "zorder notopmost 267 200 633 365",
                "message [KalimoWare, mise à jour] Installation terminée",
                "unload",
            }));
  // Release 33 has no LastUpdate yet; the run stamps 34.
  EXPECT_EQ(form.Report().catalogue_release_before, std::nullopt);
  EXPECT_EQ(form.Report().catalogue_release_after, 34);
  EXPECT_EQ(form.Report().reason, "");
  // The wait text shows before the stages start.
  const auto& transcript = ui_.Transcript();
  auto wait = std::find(transcript.begin(), transcript.end(),
                        "label Wait = Veuillez patienter\\r\\nInstallation en cours");
  ASSERT_NE(wait, transcript.end());
  EXPECT_EQ(*std::next(wait), "repaint window");
  EXPECT_EQ(LastUpdate(), "34\n");
}

// Each refusal of the update run: its boxes, the window unloaded, the report
// "refused" with the text of the box that refused, and the file the run
// would have written as it was, without a copy of it.
TEST_F(MainFormTest, EachRefusedRunShowsWhyAndTouchesNothing) {
  struct Case {
    const char* name;
    // Makes the refusal; what it gives back is kept until the run has ended.
    std::function<std::shared_ptr<void>(Installation&)> setup;
    std::vector<std::string_view> kinds;  // the transcript lines compared
    std::vector<std::string> expected;  // {catalogue}, {tool} for the paths
    std::string refusal;                // the report's, with the same marks
    std::string untouched;              // the file left as it was, never copied: {catalogue} or {release}
  };
  const std::string running =
      "KALIMOWARE est actuellement en cours d'exécution.\r\n"
      "Vous devez fermer KALIMOWARE et relancer la mise à jour";
  const std::string naming_release =
      "La base de données à mettre à jour {tool}/../tool/KalimoUD.mdb est la base de données de "
      "la mise à jour elle-même.\nLa mise à jour est nommée par l'option --release (sinon c'est "
      "KalimoUD.mdb à côté du programme), la base par la clé DataBase de Kalimo.ini : corrigez "
      "celle qui est fausse.";
  const std::string second_run =
      "Une autre mise à jour de la base de données {catalogue} est en cours.\nAttendez qu'elle "
      "soit terminée avant d'en lancer une autre.";
  const Case cases[] = {
      {"the host program runs",
       [](Installation& t) -> std::shared_ptr<void> {
         t.env.running["Kalimo.exe"] = 1;
         return nullptr;
       },
       {"zorder", "message", "beep", "unload", "pointer", "label"},
       {"label Status1 = ", "label Status2 = ", "zorder topmost 267 200 633 365",
        "message [KALIMOWARE doit être fermé] KALIMOWARE est actuellement en cours d'exécution."
        "\\r\\nVous devez fermer KALIMOWARE et relancer la mise à jour {warning}",
        "unload"},
       running,
       "{catalogue}"},
      // The stage's own message follows, after the window has left topmost.
      {"the release is missing",
       [](Installation& t) -> std::shared_ptr<void> {
         std::filesystem::remove(t.sample.ReleasePath());
         return nullptr;
       },
       {"zorder", "message", "beep", "unload", "pointer"},
       {"zorder topmost 267 200 633 365", "pointer hourglass", "beep",
        "message [*] Impossible de trouver le fichier {tool}/KalimoUD.mdb",
        "zorder notopmost 267 200 633 365",
        std::string("message [") + kInstallTitle +
            "] Impossible de terminer l'installation (MAJ_DATA), chargement des nouvelles données",
        "unload"},
       "Impossible de trouver le fichier {tool}/KalimoUD.mdb",
       "{catalogue}"},
      {"the catalogue is the release",
       [](Installation& t) -> std::shared_ptr<void> {
         WriteTextFile(t.sample.IniPath(), "[Files]\nKalimo Directory=" + t.sample.HostDirectory() +
                                               "\nDataBase=" + t.sample.ToolDirectory() +
                                               "/../tool/KalimoUD.mdb\n");
         return nullptr;
       },
       {"message", "beep", "unload"},
       {"beep",
        "message [*] La base de données à mettre à jour {tool}/../tool/KalimoUD.mdb est la base "
        "de données de la mise à jour elle-même.\\nLa mise à jour est nommée par l'option "
        "--release (sinon c'est KalimoUD.mdb à côté du programme), la base par la clé DataBase "
        "de Kalimo.ini : corrigez celle qui est fausse.",
        "unload"},
       naming_release,
       "{release}"},
      {"another run holds the catalogue",
       [](Installation& t) -> std::shared_ptr<void> {
         auto first = std::make_shared<RunLock>(t.sample.CataloguePath());
         EXPECT_TRUE(first->Held());
         return first;
       },
       {"message", "beep", "unload"},
       {"beep",
        "message [*] Une autre mise à jour de la base de données {catalogue} est en cours.\\n"
        "Attendez qu'elle soit terminée avant d'en lancer une autre.",
        "unload"},
       second_run,
       "{catalogue}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation installation;
    const Marks marks = {{"{catalogue}", installation.sample.CataloguePath()},
                         {"{release}", installation.sample.ReleasePath()},
                         {"{tool}", installation.sample.ToolDirectory()}};
    const std::string untouched = WithPaths({c.untouched}, marks)[0];
    const std::string before = ReadBytes(untouched);
    const std::shared_ptr<void> kept = c.setup(installation);
    RecordingUi ui;
    MainForm form(ui, installation.Options());
    form.Load();
    form.Activate();

    form.BoutonOK_Click();

    EXPECT_EQ(ui.Lines(c.kinds),
              WithPaths(c.expected, marks));
    EXPECT_EQ(form.outcome(), Outcome::kFailed);
    EXPECT_EQ(ExitStatus(form.outcome()), 1);
    EXPECT_EQ(form.Report().end, RunEnd::kRefused);
    EXPECT_EQ(form.Report().refusal, WithPaths({c.refusal}, marks)[0]);
    // The report keeps the box's text as the refusal's reason.
    EXPECT_EQ(form.Report().reason, form.Report().refusal);
    EXPECT_TRUE(ReadBytes(untouched) == before);
    EXPECT_FALSE(std::filesystem::exists(untouched + ".avant-34"));
  }
}

TEST_F(MainFormTest, FailingSchemaUpgradeStopsBeforeTheDataUpdate) {
  {
    Database catalogue =
        Engine::OpenDatabase(sample_.CataloguePath(), {}, Engine::ConnectString(""));
    catalogue.Execute("DROP TABLE [Sous-groupe de symptomes]");
  }
  const std::string labos =
      Dump(sample_.CataloguePath(), "SELECT * FROM Labos ORDER BY [Nom Labo]");
  MainForm& form = Open();

  form.BoutonOK_Click();

  EXPECT_EQ(
      ui_.Lines({"zorder", "message", "beep", "unload", "label Status"}),
      (std::vector<std::string>{
          "label Status1 = ", "label Status2 = ", "zorder topmost 267 200 633 365",
          // The copy made before the first write.
          "label Status1 = Copie de sauvegarde de la base de données", "label Status2 = ",
          "label Status2 = 100 %", "label Status1 = ", "label Status2 = ",
          "message [*] " + EngineError(errors::kObjectNotSet).Description(),
          std::string("message [") + kInstallTitle +
              "] Impossible de terminer l'installation (MAJ_BD), chargement des nouvelles données",
          "unload"}));
  EXPECT_EQ(form.outcome(), Outcome::kFailed);
  // The reason is the first fault told, not the stage's general message after it.
  EXPECT_EQ(form.Report().end, RunEnd::kFailed);
  EXPECT_EQ(form.Report().reason, EngineError(errors::kObjectNotSet).Description());
  EXPECT_EQ(form.Report().refusal, "");
  EXPECT_EQ(Dump(sample_.CataloguePath(), "SELECT * FROM Labos ORDER BY [Nom Labo]"), labos);
}

TEST_F(MainFormTest, RunCopiesTheCatalogueBeforeItsFirstWriteUnlessTurnedOff) {
  const std::string before = ReadBytes(sample_.CataloguePath());
  MainForm& form = Open();
  form.BoutonOK_Click();
  ASSERT_EQ(form.outcome(), Outcome::kCompleted);
  EXPECT_TRUE(ReadBytes(sample_.CataloguePath() + ".avant-34") == before);

  std::filesystem::remove(sample_.CataloguePath() + ".avant-34");
  MainFormOptions options = installation_.Options();
  options.settings.backup = false;
  RecordingUi ui;
  MainForm again(ui, options);
  again.Load();
  again.Activate();
  again.BoutonOK_Click();
  EXPECT_EQ(again.outcome(), Outcome::kCompleted);
  EXPECT_FALSE(std::filesystem::exists(sample_.CataloguePath() + ".avant-34"));
}

// The window's side of a copy the file system cannot name: the box, then
// the window unloaded, and the report says "refused" with the box's text.
TEST_F(MainFormTest, ACopyTheFileSystemCannotNameIsRefusedBeforeAnyWrite) {
  const TempDir folder;
  const std::string catalogue = folder.File("K" + std::string(223, 'a') + ".mdb");
  std::filesystem::rename(sample_.CataloguePath(), catalogue);
  WriteTextFile(sample_.IniPath(), "[Files]\nKalimo Directory=" + sample_.HostDirectory() +
                                       "\nDataBase=" + catalogue + "\n");
  RecordingUi setup;
  ASSERT_TRUE(BackupCatalogue(setup, catalogue, "", 34, 3).made);
  const std::string before = ReadBytes(catalogue);
  MainForm& form = Open();

  form.BoutonOK_Click();

  const std::vector<std::string> shown = ui_.Lines({"message", "beep", "unload"});
  ASSERT_EQ(shown.size(), 3u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[0], "beep");
  EXPECT_TRUE(shown[1].starts_with("message [*] Impossible de faire la copie de sauvegarde de " +
                                   catalogue + " dans " + catalogue + ".copie-"))
      << shown[1];
  EXPECT_NE(shown[1].find(".info ne peut pas être créée : le nom du fichier est trop long (259 "
                          "octets, 255 au plus dans ce dossier)."),
            std::string::npos)
      << shown[1];
  EXPECT_EQ(shown[2], "unload");
  EXPECT_EQ(form.outcome(), Outcome::kFailed);
  EXPECT_EQ(form.Report().end, RunEnd::kRefused);
  std::string refusal = form.Report().refusal;
  for (std::size_t at = refusal.find('\n'); at != std::string::npos; at = refusal.find('\n', at)) {
    refusal.replace(at, 1, "\\n");
  }
  EXPECT_EQ("message [*] " + refusal, shown[1]);
  EXPECT_TRUE(ReadBytes(catalogue) == before);
}

TEST_F(MainFormTest, DryRunRunsBothStagesOnACopyAndLeavesTheCatalogueUntouched) {
  const std::string catalogue = sample_.CataloguePath();
  struct stat before_status {};
  ASSERT_EQ(stat(catalogue.c_str(), &before_status), 0);
  const std::string before = ReadBytes(catalogue);
  MainFormOptions options = installation_.Options();
  options.dry_run = true;
  MainForm form(ui_, options);
  form.Load();
  form.Activate();

  form.BoutonOK_Click();

  EXPECT_EQ(form.outcome(), Outcome::kCompleted);
  const std::vector<std::string> messages = ui_.Lines({"message"});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "message [KalimoWare, mise à jour] Essai terminé : la base de données n'a pas été "
            "modifiée.");
  EXPECT_FALSE(form.SchemaChanges().empty());
  EXPECT_NE(std::find(ui_.Transcript().begin(), ui_.Transcript().end(),
                      "label Status1 = Suppression de remèdes périmés"),
            ui_.Transcript().end());
  struct stat after_status {};
  ASSERT_EQ(stat(catalogue.c_str(), &after_status), 0);
  EXPECT_TRUE(ReadBytes(catalogue) == before);
  EXPECT_EQ(after_status.st_mtim.tv_sec, before_status.st_mtim.tv_sec);
  EXPECT_EQ(after_status.st_mtim.tv_nsec, before_status.st_mtim.tv_nsec);
  EXPECT_FALSE(std::filesystem::exists(catalogue + ".avant-34"));
}

TEST_F(MainFormTest, TheDryRunsAccountEqualsTheAccountOfTheRealRunThatFollows) {
  MainFormOptions options = installation_.Options();
  options.dry_run = true;
  MainForm trial(ui_, options);
  trial.Load();
  trial.Activate();
  trial.BoutonOK_Click();
  ASSERT_EQ(trial.outcome(), Outcome::kCompleted);

  MainForm& run = Open();
  run.BoutonOK_Click();
  ASSERT_EQ(run.outcome(), Outcome::kCompleted);

  const RunAccount& account = run.Account();
  ASSERT_EQ(account.Tables().size(), trial.Account().Tables().size());
  EXPECT_EQ(AccountLines(trial.Account(), false), AccountLines(account, false));
  EXPECT_TRUE(trial.Account() == account);
  // The sample's release adds, changes and leaves rows as they were.
  std::int64_t added = 0, changed = 0, unchanged = 0;
  for (const TableCounts& counts : account.Tables()) {
    added += counts.added;
    changed += counts.changed;
    unchanged += counts.unchanged;
  }
  EXPECT_GT(added, 0);
  EXPECT_GT(changed, 0);
  EXPECT_GT(unchanged, 0);
  EXPECT_FALSE(account.Failure());
}

// The rows of every table of the catalogue.
std::map<std::string, std::int64_t> RowsByTable(const std::string& catalogue) {
  std::map<std::string, std::int64_t> rows;
  std::istringstream names(
      Dump(catalogue, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
  for (std::string line; std::getline(names, line);) {
    const std::string name = line.substr(1, line.size() - 2);  // 'name'
    rows[name] = std::stoll(Dump(catalogue, "SELECT count(*) FROM \"" + name + "\""));
  }
  return rows;
}

TEST_F(MainFormTest, TheAccountOfTheSamplesUpdateReconcilesWithEveryTable) {
  const std::map<std::string, std::int64_t> before = RowsByTable(sample_.CataloguePath());
  MainForm& form = Open();
  form.BoutonOK_Click();
  ASSERT_EQ(form.outcome(), Outcome::kCompleted);
  const std::map<std::string, std::int64_t> after = RowsByTable(sample_.CataloguePath());

  std::map<std::string, std::int64_t> grown;
  for (const TableCounts& counts : form.Account().Tables()) {
    grown[counts.table] += counts.added - counts.deleted;
  }
  ASSERT_TRUE(grown.contains("Groupe de remedes"));
  for (const auto& [table, rows] : grown) {
    SCOPED_TRACE(table);
    const std::int64_t was = before.contains(table) ? before.at(table) : 0;
    EXPECT_EQ(after.at(table) - was, rows);
  }
  // The group FLEURS comes with the schema upgrade, before the sections.
  EXPECT_EQ(form.Account().Tables().front().section, "Mise à jour de la structure");
}

TEST_F(MainFormTest, AMissingReleaseTellsWhereItWasSoughtAndATrialNeverSpeaksOfAnInstallation) {
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "trial" : "update");
    RecordingUi ui;
    MainFormOptions options = installation_.Options();
    options.release_path = installation_.empty.File("absent/KalimoUD.mdb");
    options.release_advice = "Cherchée ici : là.";
    options.dry_run = dry_run;
    MainForm form(ui, options);
    form.Load();
    form.Activate();
    form.BoutonOK_Click();

    EXPECT_EQ(form.outcome(), Outcome::kFailed);
    const std::vector<std::string> messages = ui.Lines({"message"});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "message [*] Impossible de trouver "
                           "le fichier " + options.release_path + "\\nCherchée ici : là.");
    if (dry_run) {
      EXPECT_EQ(messages[1],
                "message [KalimoWare, essai de la mise à jour] L'essai s'est arrêté pendant le "
                "chargement des nouvelles données sur la copie ; la base de données n'a pas été "
                "modifiée.");
      for (const std::string& line : ui.Transcript()) {
        EXPECT_EQ(line.find("MAJ_"), std::string::npos) << line;
        EXPECT_EQ(line.find("nstallation"), std::string::npos) << line;
      }
    } else {
      EXPECT_EQ(messages[1], "message [KalimoWare, complément d'installation] Impossible de "
                             "terminer l'installation (MAJ_DATA), chargement des nouvelles données");
    }
  }
}

TEST_F(MainFormTest, ErrorEscapingTheDataUpdateEndsTheToolWithItsNumberAndDescription) {
  {
    Database catalogue =
        Engine::OpenDatabase(sample_.CataloguePath(), {}, Engine::ConnectString(""));
    catalogue.Execute("DROP TABLE Remedes");
  }
  MainForm& form = Open();

  form.BoutonOK_Click();

  EXPECT_EQ(ui_.Lines({"zorder", "message", "beep", "unload"}),
            (std::vector<std::string>{"zorder topmost 267 200 633 365",
                                      "message [*] Erreur No  3078   " +
                                          EngineError(errors::kTableNotFound).Description(),
                                      "unload"}));
  EXPECT_EQ(form.outcome(), Outcome::kFailed);
  // The account goes up to the failing section and names where it stopped.
  ASSERT_TRUE(form.Account().Failure());
  EXPECT_EQ(form.Account().Failure()->section, "Mise à jour des remèdes");
  EXPECT_EQ(form.Account().Failure()->number, errors::kTableNotFound);
  // After the group the schema upgrade adds.
  ASSERT_GE(form.Account().Tables().size(), 2u);
  EXPECT_EQ(form.Account().Tables()[0].table, "Groupe de remedes");
  EXPECT_EQ(form.Account().Tables()[1].table, "Labos");
  // The laboratories merged before the error stay; the release is not stamped.
  EXPECT_EQ(
      Dump(sample_.CataloguePath(), std::string("SELECT COUNT(*) FROM Labos WHERE [Nom Labo] = '") +
                                        sample::keys::kLaboOnlyInRelease + "'"),
      "1\n");
  EXPECT_EQ(LastUpdate(), "0\n");
}

TEST_F(MainFormTest, CancelClosesTheWindowAndTouchesNothing) {
  const std::string before = ReadBytes(sample_.CataloguePath());
  MainForm& form = Open();

  form.BoutonAnnuler_Click();
  const size_t events = ui_.Transcript().size();
  form.BoutonOK_Click();

  EXPECT_EQ(ui_.Transcript().back(), "unload");
  EXPECT_EQ(ui_.Transcript().size(), events);
  EXPECT_EQ(form.outcome(), Outcome::kCancelled);
  EXPECT_EQ(ExitStatus(form.outcome()), 3);
  EXPECT_EQ(ReadBytes(sample_.CataloguePath()), before);
}

TEST_F(MainFormTest, ClicksDuringTheSymptomSectionAreSetAside) {
  MainForm& form = Open();
  int deliveries = 0;
  ui_.on_pending_events = [&] {
    ++deliveries;
    form.BoutonOK_Click();
    form.BoutonAnnuler_Click();
    form.Activate();
  };

  form.BoutonOK_Click();

  EXPECT_GT(deliveries, 0);
  EXPECT_EQ(form.outcome(), Outcome::kCompleted);
  EXPECT_EQ(ui_.Lines({"zorder", "message", "beep", "unload", "pointer"}),
            (std::vector<std::string>{"zorder topmost 267 200 633 365", "pointer hourglass",
                                      "pointer default", "zorder notopmost 267 200 633 365",
                                      "message [KalimoWare, mise à jour] Installation terminée",
                                      "unload"}));
  EXPECT_EQ(LastUpdate(), "34\n");
}

TEST_F(MainFormTest, RestoreShowsTheCopiesToTheChooserAndPutsBackOnlyTheChosenOne) {
  const std::string catalogue = sample_.CataloguePath();
  const std::string start = DatabaseChecksum(catalogue);
  const std::uintmax_t start_size = std::filesystem::file_size(catalogue);
  Open().BoutonOK_Click();
  ASSERT_EQ(form_->outcome(), Outcome::kCompleted);
  const std::string updated = DatabaseChecksum(catalogue);

  for (const bool put_back : {false, true}) {
    SCOPED_TRACE(put_back);
    RecordingUi ui;
    MainForm form(ui, installation_.Options());
    form.Load();
    form.Activate();
    std::vector<BackupCopy> shown;
    std::size_t default_choice = 99;
    form.RestoreBackup([&](const std::vector<BackupCopy>& copies,
                           std::size_t choice) -> std::optional<std::size_t> {
      shown = copies;
      default_choice = choice;
      // Nothing is written while the person chooses.
      EXPECT_EQ(DatabaseChecksum(catalogue), updated);
      return put_back ? std::optional<std::size_t>(choice) : std::nullopt;
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(default_choice, 0u);
    EXPECT_EQ(shown[0].path, catalogue + ".avant-34");
    EXPECT_EQ(shown[0].size, start_size);
    EXPECT_FALSE(shown[0].last_update);  // release 33 has no LastUpdate
    EXPECT_EQ(form.outcome(), put_back ? Outcome::kCompleted : Outcome::kCancelled);
    EXPECT_EQ(DatabaseChecksum(catalogue), put_back ? start : updated);
    const std::vector<std::string> labels = ui.Lines({"label"});
    const bool progress_shown =
        std::any_of(labels.begin(), labels.end(), [](const std::string& line) {
          return line == "label Status1 = Remise en place de la copie de sauvegarde";
        });
    EXPECT_EQ(progress_shown, put_back);
  }
}

TEST_F(MainFormTest, OnlyAnUpdateThatFailedAfterItsCopyPointsToTheCopy) {
  {
    Database catalogue =
        Engine::OpenDatabase(sample_.CataloguePath(), {}, Engine::ConnectString(""));
    catalogue.Execute("DROP TABLE Remedes");
  }
  MainForm& form = Open();
  EXPECT_EQ(form.CopyAfterFailure(), std::nullopt);
  form.BoutonOK_Click();
  ASSERT_EQ(form.outcome(), Outcome::kFailed);
  EXPECT_EQ(form.CopyAfterFailure(), sample_.CataloguePath() + ".avant-34");
  // Without the copy's file there is nothing to point to.
  std::filesystem::remove(sample_.CataloguePath() + ".avant-34");
  EXPECT_EQ(form.CopyAfterFailure(), std::nullopt);
}

TEST_F(MainFormTest, ARefusedUpdatePointsToNoCopy) {
  // A copy left by an earlier run: the refused run wrote nothing, so it is not its copy.
  WriteTextFile(sample_.CataloguePath() + ".avant-34", "");
  installation_.env.running["Kalimo.exe"] = 1;
  MainForm& form = Open();
  form.BoutonOK_Click();
  ASSERT_EQ(form.outcome(), Outcome::kFailed);
  EXPECT_EQ(form.Report().end, RunEnd::kRefused);
  EXPECT_EQ(form.CopyAfterFailure(), std::nullopt);
}

// The copy chosen by the front-end: the default one, seen by the test.
struct Chooser {
  std::optional<std::size_t> operator()(const std::vector<BackupCopy>& copies,
                                        std::size_t default_choice) {
    shown = copies;
    offered = default_choice;
    if (before_answer) before_answer();
    return answer ? answer : std::optional<std::size_t>(default_choice);
  }
  std::vector<BackupCopy> shown;
  std::size_t offered = 99;
  std::optional<std::size_t> answer;
  std::function<void()> before_answer;
};

void RestoreWith(MainForm& form, Chooser& chooser) {
  form.RestoreBackup([&](const std::vector<BackupCopy>& copies, std::size_t default_choice) {
    return chooser(copies, default_choice);
  });
}

// What the guide recommends after a failed run: run again. The restore then
// offers, by default, the copy of before the first run, not the half-updated
// catalogue the retry copied.
TEST_F(MainFormTest, AFailedRunARetryThenTheRestorePutBackTheOriginal) {
  const std::string original = DatabaseChecksum(sample_.CataloguePath());
  int writes = 0;
  {
    Installation other;
    RecordingUi ui;
    testing::FailingVfs counting;
    MainForm form(ui, other.Options());
    form.Load();
    form.Activate();
    form.BoutonOK_Click();
    ASSERT_EQ(form.outcome(), Outcome::kCompleted);
    writes = counting.Calls(testing::FaultCall::kWrite);
  }
  {
    testing::FailingVfs failing(
        {.call = testing::FaultCall::kWrite, .nth = writes * 3 / 4, .code = SQLITE_IOERR, .sticky = true});
    MainForm& form = Open();
    form.BoutonOK_Click();
    ASSERT_EQ(form.outcome(), Outcome::kFailed);
  }
  ASSERT_NE(DatabaseChecksum(sample_.CataloguePath()), original);
  {
    RecordingUi ui;
    MainForm retry(ui, installation_.Options());
    retry.Load();
    retry.Activate();
    retry.BoutonOK_Click();
    ASSERT_EQ(retry.outcome(), Outcome::kCompleted);
  }
  RecordingUi ui;
  MainForm form(ui, installation_.Options());
  form.Load();
  form.Activate();
  Chooser chooser;
  RestoreWith(form, chooser);

  ASSERT_EQ(chooser.shown.size(), 2u);
  EXPECT_EQ(chooser.offered, 1u);
  EXPECT_EQ(chooser.shown[1].path, sample_.CataloguePath() + ".avant-34");
  EXPECT_TRUE(chooser.shown[1].original);
  EXPECT_FALSE(chooser.shown[0].original);
  EXPECT_EQ(form.outcome(), Outcome::kCompleted) << ::testing::PrintToString(ui.Transcript());
  EXPECT_EQ(DatabaseChecksum(sample_.CataloguePath()), original);
  EXPECT_EQ(ui.Lines({"label Status1"}),
            (std::vector<std::string>{"label Status1 = ",
                                      "label Status1 = Remise en place de la copie de sauvegarde",
                                      "label Status1 = "}));
}

// The host program started while the question waits: seen after the answer.
TEST_F(MainFormTest, AHostStartedWhileTheQuestionWaitsRefusesTheRestore) {
  {
    MainForm& form = Open();
    form.BoutonOK_Click();
    ASSERT_EQ(form.outcome(), Outcome::kCompleted);
  }
  const auto before = testing::FactsOf(sample_.CataloguePath());
  RecordingUi ui;
  MainForm form(ui, installation_.Options());
  form.Load();
  form.Activate();
  Chooser chooser;
  chooser.before_answer = [&] { installation_.env.running["Kalimo.exe"] = 1; };
  RestoreWith(form, chooser);

  EXPECT_EQ(form.outcome(), Outcome::kFailed);
  EXPECT_EQ(ui.Lines({"message"}),
            std::vector<std::string>{
                "message [KALIMOWARE doit être fermé] KALIMOWARE est actuellement en cours "
                "d'exécution.\\r\\nVous devez fermer KALIMOWARE et relancer la mise à jour "
                "{warning}"});
  EXPECT_TRUE(testing::FactsOf(sample_.CataloguePath()) == before);
}

TEST_F(MainFormTest, ARestoreWithTheCatalogueMissingTellsWhatToDo) {
  {
    MainForm& form = Open();
    form.BoutonOK_Click();
    ASSERT_EQ(form.outcome(), Outcome::kCompleted);
  }
  std::filesystem::remove(sample_.CataloguePath());
  RecordingUi ui;
  MainForm form(ui, installation_.Options());
  form.Load();
  form.Activate();
  Chooser chooser;
  RestoreWith(form, chooser);

  EXPECT_EQ(form.outcome(), Outcome::kFailed);
  const std::string catalogue = sample_.CataloguePath();
  EXPECT_EQ(ui.Lines({"message"}),
            std::vector<std::string>{
                "message [KalimoWare, remise en place de la copie] La base de données " +
                catalogue +
                " est introuvable : une copie n'est remise en place qu'à la place de la base de "
                "données elle-même.\\nVérifiez la clé DataBase de " +
                form.IniFilePath() + ".\\nSi la base de données a été perdue, copiez " + catalogue +
                ".avant-34 sous le nom " + catalogue + "."});
  EXPECT_TRUE(chooser.shown.empty());  // nothing was asked
  EXPECT_FALSE(std::filesystem::exists(catalogue));
}

// A disk without room for SQLite's journal: refused before anything is written.
TEST_F(MainFormTest, ARestoreWithoutRoomForItsJournalIsRefusedBeforeWriting) {
  const std::uintmax_t size = std::filesystem::file_size(sample_.CataloguePath());
  testing::SmallDisk disk(2 * size + 512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string catalogue = disk.File("Kalimo.mdb");
  std::filesystem::copy_file(sample_.CataloguePath(), catalogue);
  WriteTextFile(sample_.IniPath(), "[Files]\nKalimo Directory=" + sample_.HostDirectory() +
                                       "\nDataBase=" + catalogue + "\n");
  RecordingUi setup;
  ASSERT_TRUE(BackupCatalogue(setup, catalogue, "", 34, 3).made);
  {
    Database db = Engine::OpenDatabase(catalogue, {}, Engine::ConnectString(""));
    db.Execute("UPDATE Labos SET [Adresse Labo] = 'après la copie'");
  }
  // The rest of the disk filled, but for a little.
  const std::uintmax_t left = *AvailableBytes(disk.File(""));
  WriteTextFile(disk.File("plein"), std::string(left - 64 * 1024, 'x'));
  const auto before = testing::FactsOf(catalogue);

  RecordingUi ui;
  MainForm form(ui, installation_.Options());
  form.Load();
  form.Activate();
  Chooser chooser;
  RestoreWith(form, chooser);

  EXPECT_EQ(form.outcome(), Outcome::kFailed);
  const std::vector<std::string> shown = ui.Lines({"message"});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with("message [KalimoWare, remise en place de la copie] Impossible "
                                   "de remettre en place la copie " +
                                   catalogue + ".avant-34 sur " + catalogue +
                                   ".\\nIl n'y a pas assez de place sur le disque : il faut "))
      << shown[0];
  EXPECT_TRUE(shown[0].ends_with("\\nLa base de données est restée telle qu'elle était."));
  EXPECT_TRUE(testing::FactsOf(catalogue) == before);
  EXPECT_FALSE(std::filesystem::exists(catalogue + "-journal"));
}

// Another program inside a write transaction: refused after the busy wait,
// with what to do, and the catalogue as it was.
TEST_F(MainFormTest, ARestoreOverACatalogueInUseElsewhereIsRefusedWithWhatToDo) {
  const testing::ShortBusyTimeout short_wait;
  {
    MainForm& form = Open();
    form.BoutonOK_Click();
    ASSERT_EQ(form.outcome(), Outcome::kCompleted);
  }
  const std::string catalogue = sample_.CataloguePath();
  const std::string before = DatabaseChecksum(catalogue);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(catalogue.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE Labos SET [Adresse Labo] = 'en cours';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  RecordingUi ui;
  MainForm form(ui, installation_.Options());
  form.Load();
  form.Activate();
  Chooser chooser;
  RestoreWith(form, chooser);
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);

  EXPECT_EQ(form.outcome(), Outcome::kFailed);
  EXPECT_EQ(ui.Lines({"message"}),
            std::vector<std::string>{
                "message [KalimoWare, remise en place de la copie] Impossible de remettre en place "
                "la copie " + catalogue + ".avant-34 sur " + catalogue +
                ".\\nElle est utilisée par un autre programme : fermez-le, puis relancez la "
                "remise en place.\\nLa base de données est restée telle qu'elle était."});
  EXPECT_EQ(form.Report().error_number, errors::kDatabaseLocked);
  EXPECT_EQ(DatabaseChecksum(catalogue), before);
}

}  // namespace
}  // namespace kalimo
