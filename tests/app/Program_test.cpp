// The built kalimo-update run as a process, copied beside KalimoUD.mdb in a
// sample installation, through its console front-end.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "FileFacts.h"
#include "HotJournal.h"
#include "IntegrityCheck.h"
#include "RecordingUi.h"
#include "SampleInstallationFixture.h"
#include "TableDump.h"
#include "TempDir.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "host/Processes.h"
#include "pe/PeImage.h"
#include "safeguard/Backup.h"
#include "safeguard/BackupCopies.h"
#include "safeguard/CatalogueStanding.h"
#include "safeguard/CopyRecord.h"
#include "safeguard/RunLock.h"

namespace kalimo {
namespace {

using testing::IntegrityCheck;
using testing::LeaveHotJournal;
using testing::ProcessResult;
using testing::RunProcess;
using testing::SampleInstallation;
using testing::TempDir;
using testing::WriteTextFile;

constexpr const char* kTitle = "Essai de mise à jour";
// The sample databases, the settings file and the tests' own connections all use this value; a
// test that rewrites the settings has to write it again, or the program is left without it.
constexpr const char* kPassword = "mot-de-passe";

// Reads in binary mode so that comparisons before and after a run are exact to the byte. A file
// that cannot be opened gives an empty string and no error, so parsing a report that was not
// written fails at the JSON parser instead of here.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each test gets its own installation, since GoogleTest builds a new fixture object per test. That
// is why tests may drop tables, rename folders or rewrite the settings without putting anything
// back. sample_ holds the installation, while empty_ supplies paths outside it for reports, home
// folders and things that must be absent.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : sample_({.scale = 0, .password = kPassword}) {
    // The program looks beside itself for KalimoUD.mdb and kalimo-update.ini, so the copy has to
    // lie in the tool directory. Running the built binary where it stands would miss both files.
    program_ = sample_.ToolDirectory() + "/kalimo-update";
    // KALIMO_UPDATE_BINARY has to be defined by the build as the path of the built program.
    // copy_file throws when that file is absent, so the test then fails here, before any run.
    std::filesystem::copy_file(KALIMO_UPDATE_BINARY, program_);
    // The settings beside the program: the databases' password and the title
    // of the boxes that have none of their own.
    WriteTextFile(sample_.ToolDirectory() + "/kalimo-update.ini",
                  std::string("[Settings]\nDatabasePassword=") + kPassword +
                      "\nApplicationTitle=" + kTitle + "\n");
  }

  // Runs the program where no Kalimo.ini is found by the search.
  ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input = "",
                    testing::StandardOutput output = testing::StandardOutput::kFile,
                    std::map<std::string, std::string> extra_environment = {}) {
    // The variables lead to paths under empty_ that do not exist unless a test creates them, so an
    // installation, a release or kept reports on the machine cannot change a result. A test that
    // wants the shared release folder creates "release" there.
    std::map<std::string, std::string> environment = {{"HOME", empty_.File("home")},
                                                      {"XDG_CONFIG_HOME", empty_.File("config")},
                                                      {"XDG_CONFIG_DIRS", empty_.File("shared")},
                                                      // never the machine's /usr/share
                                                      {"KALIMO_RELEASE_DIR", empty_.File("release")},
                                                      {"PATH", "/usr/bin:/bin"}};
    // merge takes over only the keys the map does not hold yet. A test can add TMPDIR this way,
    // but a HOME or PATH passed in extra_environment would be left out and the value above kept.
    environment.merge(extra_environment);
    return RunProcess(program_, arguments, environment, input, output);
  }
  // Takes its own copy of the arguments and appends two more, so {"--yes"} becomes --yes --ini
  // PATH. Since --ini comes last, an option that expects a value must already have it in the list,
  // or it would be followed by --ini.
  std::vector<std::string> WithIni(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--ini", sample_.IniPath()});
    return arguments;
  }

  // Replaces Kalimo.ini but keeps the catalogue's path, so a test can spoil the host directory
  // alone. Tests that move the catalogue itself write the file on their own.
  void WriteIni(const std::string& host_directory) {
    WriteTextFile(sample_.IniPath(), "[Files]\nKalimo Directory=" + host_directory +
                                         "\nDataBase=" + sample_.CataloguePath() + "\n");
  }

  // Reads the catalogue directly, without going through the program's output. The dump ends the
  // row with a line break, hence the expected "34\n". The LastUpdate column is added by the schema
  // upgrade, so this is to be called after a completed update; before one, the sample has no such
  // column to select.
  std::string LastUpdate() {
    Database db = Engine::OpenDatabase(sample_.CataloguePath(), {.read_only = true},
                                       Engine::ConnectString(kPassword));
    return testing::DumpTable(db, "SELECT LastUpdate FROM Systeme");
  }

  SampleInstallation sample_;
  TempDir empty_;
  std::string program_;
};

// The tests that start a stand-in for the host program: ctest runs them alone
// (KALIMO_BESIDE_THE_HOST), as any run of the program beside them would refuse.
class ProgramBesideTheHostTest : public ProgramTest {};

// The opening lines of a console run, which come before the lines on the catalogue's release. The
// number 34 is that of the sample's release and recurs in file names such as .avant-34, so a
// sample with another number would touch many expectations.
const std::string kHeader =
    "Mise à jour des données de KALIMOWARE\n"
    "KALIMOWARE : mise  à  jour  des  données  N° 34\n"
    "Veillez à ce que Kalimoware soit fermé avant de lancer la mise à jour\n"
    "L'installation peut durer quelques minutes\n";

// Follows the output from top to bottom: the header and the catalogue's standing, the captions in
// order, the account after the last box, and the last table. The database is then read to confirm
// that the printed success is also a stored one.
TEST_F(ProgramTest, FullRunPrintsEveryStageAndEndsWithStatus0) {
  ProcessResult result = Run(WithIni({"--console", "--yes"}));
  const std::string standing = "Base de données : " + sample_.CataloguePath() +
                               "\nMise à jour actuelle : aucune\nMise à jour apportée : N° 34\n";

  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(
      result.out.starts_with(kHeader + standing + "Veuillez patienter\nInstallation en cours\n"))
      << result.out;
  // Every caption on a line of its own, in the order of the run.
  std::size_t at = 0;
  for (const char* caption :
       {"Mise à jour des labos", "Mise à jour des remèdes",
        "Mise à jour des questions et symptômes",
        "Mise à jour des liens entre remèdes et symptômes", "Mise à jour des terrains",
        "Mise à jour des liens entre symptômes et terrains",
        "Mise à jour des liens entre terrains et remèdes", "Mise à jour des points d'acupuncture",
        "Mise à jour des photos", "Rangement des remèdes", "Profils de Nutrithérapie",
        "Suppression de remèdes périmés"}) {
    // Each search resumes at the previous match, so a caption printed too early is not found and
    // the order is checked as well as the presence. It resumes at the start of the match, not its
    // end, because the line break that closes one caption is also the one that opens the next.
    at = result.out.find("\n" + std::string(caption) + "\n", at);
    ASSERT_NE(at, std::string::npos) << caption << "\n" << result.out;
  }
  // What the schema upgrade changed follows the last box, then the account.
  EXPECT_NE(result.out.find(
      "\n[KalimoWare, mise à jour]\nInstallation terminée\n"
      "Modifications de structure :\n"
      "  Champ ajouté : Groupe de remedes.IndexParent\n"
      "  Champ ajouté : GroupeLocalisations.IndexParent\n"
      "  Table ajoutée : ProfilNutri\n"
      "  Champ ajouté : Sous-groupe de symptomes.IndexParent\n"
      "  Champ ajouté : Systeme.LastRemede\n"
      "  Champ ajouté : Systeme.LastUpdate\n"
      "  Index ajouté : IndexGL_IndexParent\n"
      "  Index ajouté : IndexGR_IndexParent\n"
      "  Index ajouté : IndexSGS_IndexParent\n"
      "Compte rendu :\n"
      "  6 nouveaux remèdes : Passiflora incarnata, Zincum, Cuivre-Or-Argent, Ribes nigrum,\n"
      "      Tilia tomentosa, Echinacea purpurea\n"
      "  2 remèdes retirés : Ancienne formule digestive, Valeriana officinalis\n"
      "  4 nouveaux symptômes : Plaques rouges qui démangent, Douleurs du genou à la marche,\n"
      "      Ballonnements, Difficultés d'endormissement\n"
      "    Table                      lues  ajoutées  modifiées  inchangées  refusées  ignorées  "
      "supprimées\n"
      "  Mise à jour de la structure\n"
      "    Groupes de remèdes            0         1          0           0         0         0  "
      "         0\n"
      "  Mise à jour des labos\n"
      "    Laboratoires                  4         1          2           1         0         0  "
      "         0\n"),
      std::string::npos)
      << result.out;
  // The row adds up: 3 read, of which 1 passed over and 2 deleted. The two deletions are the two
  // withdrawn remedies named at the head of the account.
  EXPECT_TRUE(result.out.ends_with("\n  Suppression de remèdes périmés\n"
                                   "    Remèdes                       3         0          0  "
                                   "         0         0         1           2\n"))
      << result.out;
  EXPECT_EQ(LastUpdate(), "34\n");
}

TEST_F(ProgramTest, AFailedRunPrintsItsAccountUpToWhereItStopped) {
  {
    // The inner block ends the test's own connection before the program starts, so the run does
    // not meet a second user of the catalogue.
    Database catalogue =
        Engine::OpenDatabase(sample_.CataloguePath(), {}, Engine::ConnectString(kPassword));
    // The laboratories are merged before the remedies, so with this table gone the run gets
    // through one stage and fails in the next. That gives an account with finished counts as well
    // as a stopping point.
    catalogue.Execute("DROP TABLE Remedes");
  }
  ProcessResult result = Run(WithIni({"--console", "--yes"}));

  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_NE(result.err.find("Erreur No  3078"), std::string::npos) << result.err;
  const std::size_t account = result.out.find("Compte rendu :\n");
  ASSERT_NE(account, std::string::npos) << result.out;
  // The search starts at the account, so captions printed while the run was going on do not count.
  // The questions come after the remedies, and a stage that was not reached must have no section.
  EXPECT_EQ(result.out.substr(account).find("Mise à jour des questions"), std::string::npos);
  // The counts of the finished stage survive the failure: 4 rows read and 1 added, as in a full
  // run. The columns stand closer together here than in the full run's table, so expected rows
  // cannot be copied from one test to the other.
  EXPECT_NE(result.out.find("  Mise à jour des labos\n    Laboratoires           4         1  ",
                            account),
            std::string::npos)
      << result.out;
  // The stop is the very end of the output and names both the stage and the table. The description
  // is taken from EngineError, so a change of its wording does not break this test, while the
  // number is spelled out.
  EXPECT_TRUE(result.out.ends_with(
      "  Arrêt de la mise à jour : Mise à jour des remèdes, table Remedes\n"
      "    Erreur No  3078   " + EngineError(errors::kTableNotFound).Description() + "\n"))
      << result.out;
}

TEST_F(ProgramTest, ReportOptionWritesTheRunAsJson) {
  const std::string path = empty_.File("compte-rendu.json");
  ProcessResult result = Run(WithIni({"--console", "--yes", "--report", path}));

  EXPECT_EQ(result.status, 0) << result.out << result.err;
  const nlohmann::json report = nlohmann::json::parse(ReadBytes(path));
  EXPECT_EQ(report["release"], 34);
  EXPECT_EQ(report["task"], "update");
  EXPECT_EQ(report["catalogue"], sample_.CataloguePath());
  EXPECT_EQ(report["outcome"], "succeeded");
  // The report is const, and operator[] on a const JSON object does not add a missing key. The
  // report therefore has to contain both keys with a null value; leaving them out on success would
  // not satisfy these lines.
  EXPECT_TRUE(report["error"].is_null());
  EXPECT_TRUE(report["failure"].is_null());
  const std::regex moment(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
  ASSERT_TRUE(std::regex_match(report["started"].get<std::string>(), moment)) << report["started"];
  ASSERT_TRUE(std::regex_match(report["ended"].get<std::string>(), moment)) << report["ended"];
  // Text order equals time order because the form checked above has fixed widths with the largest
  // unit first: 2025-01-31T23:59:59Z sorts before 2025-02-01T00:00:00Z. Equality is allowed
  // because the times carry whole seconds and a run may start and end within one.
  EXPECT_LE(report["started"].get<std::string>(), report["ended"].get<std::string>());
  // The same counts as the console's table, after the group the schema upgrade adds.
  EXPECT_EQ(report["tables"][0], (nlohmann::json{{"section", "Mise à jour de la structure"},
                                                 {"table", "Groupe de remedes"},
                                                 {"read", 0},
                                                 {"added", 1},
                                                 {"changed", 0},
                                                 {"unchanged", 0},
                                                 {"refused", 0},
                                                 {"passed_over", 0},
                                                 {"deleted", 0}}));
  EXPECT_EQ(report["changes"]["remedies_withdrawn"],
            (nlohmann::json{{"count", 2},
                            {"names", {"Ancienne formule digestive", "Valeriana officinalis"}}}));
  EXPECT_EQ(report["changes"]["remedies_added"]["count"], 6);
  // The position counts here: entry 0 is the group added by the schema upgrade, so the first
  // merged table is entry 1. Its counts add up as on the console, 1 added, 2 changed and 1
  // unchanged making the 4 read.
  const nlohmann::json& laboratories = report["tables"][1];
  EXPECT_EQ(laboratories["section"], "Mise à jour des labos");
  EXPECT_EQ(laboratories["table"], "Labos");
  EXPECT_EQ(laboratories["read"], 4);
  EXPECT_EQ(laboratories["added"], 1);
  EXPECT_EQ(laboratories["changed"], 2);
  EXPECT_EQ(laboratories["unchanged"], 1);
  // The last entry is the stage that removes outdated remedies, and its 2 deletions match the
  // count under remedies_withdrawn.
  EXPECT_EQ(report["tables"].back()["deleted"], 2);
}

TEST_F(ProgramTest, ReportOfAFailedRunTellsTheErrorAndWhereItStopped) {
  {
    Database catalogue =
        Engine::OpenDatabase(sample_.CataloguePath(), {}, Engine::ConnectString(kPassword));
    catalogue.Execute("DROP TABLE Remedes");
  }
  const std::string path = empty_.File("compte-rendu.json");
  // Uses the --report=PATH spelling and leaves out --console, whereas the test above passes the
  // path as a separate argument. Both spellings have to lead to a written report.
  ProcessResult result = Run(WithIni({"--yes", "--report=" + path}));

  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const nlohmann::json report = nlohmann::json::parse(ReadBytes(path));
  EXPECT_EQ(report["outcome"], "failed");
  EXPECT_EQ(report["error"]["number"], errors::kTableNotFound);
  EXPECT_EQ(report["failure"]["section"], "Mise à jour des remèdes");
  EXPECT_EQ(report["failure"]["table"], "Remedes");
  // Up to where it stopped: the laboratories and roots merged, nothing of the remedies.
  EXPECT_EQ(report["tables"][1]["table"], "Labos");
  EXPECT_EQ(report["tables"][1]["added"], 1);
  // Sections that come before the failure are let through. Whatever remains must belong to the
  // remedies stage and have read nothing, so an entry from a later stage, or a remedy table with
  // rows, fails the test.
  for (const nlohmann::json& table : report["tables"]) {
    if (table["section"] == "Mise à jour de la structure") continue;
    if (table["section"] == "Mise à jour des labos") continue;
    EXPECT_EQ(table["section"], "Mise à jour des remèdes");
    EXPECT_EQ(table["read"], 0);
  }
}

TEST_F(ProgramBesideTheHostTest, ReportOfARefusedOrCancelledRun) {
  const std::string path = empty_.File("compte-rendu.json");
  ProcessResult cancelled = Run(WithIni({"--console", "--report", path}), "n\n");
  EXPECT_EQ(cancelled.status, 3) << cancelled.out << cancelled.err;
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(path))["outcome"], "cancelled");

  TempDir host_copy;
  // What marks the host as running is a process started from a file named Kalimo.exe. It is
  // declared after its folder and so is destroyed before it, and it lasts until the end of the
  // test, through the next run.
  const testing::RunningCopy host(host_copy.File("Kalimo.exe"));
  // Writes to the same path as the cancelled run. An existing file is accepted as a target when it
  // is a report the tool wrote, so the second outcome replaces the first.
  ProcessResult refused = Run(WithIni({"--yes", "--report", path}));
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  const nlohmann::json report = nlohmann::json::parse(ReadBytes(path));
  EXPECT_EQ(report["outcome"], "refused");
  // A refused run has an empty list here, not null or a missing key, so a reader of the report can
  // loop over the tables whatever the outcome.
  EXPECT_EQ(report["tables"], nlohmann::json::array());
}

TEST_F(ProgramTest, AReleaseOfTheWrongShapeIsRefusedWithTheSameTextOnScreenAndInTheReport) {
  const std::string release = sample_.ToolDirectory() + "/KalimoUD.mdb";
  std::filesystem::remove(release + ".sha256");  // altered, it comes without its checksum file
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(release.c_str(), &db), SQLITE_OK);
    // The view has the name of the table and returns the same rows, so reading the data would show
    // no difference. What gives the release away is the kind of object behind the name, and the
    // expected message says just that.
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE \"Liens Remede-Symptome\" RENAME TO kalimo_rows; "
                           "CREATE VIEW \"Liens Remede-Symptome\" AS SELECT * FROM kalimo_rows",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string before = ReadBytes(sample_.CataloguePath());
  const std::string path = empty_.File("compte-rendu.json");
  ProcessResult result = Run(WithIni({"--console", "--yes", "--report", path}));

  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const std::string text = "La base de données de la mise à jour " + release +
                           " n'est pas une mise à jour intacte : table Liens Remede-Symptome : "
                           "c'est une vue, pas une table.\nLa base de données n'a pas été modifiée.";
  EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
  const nlohmann::json report = nlohmann::json::parse(ReadBytes(path));
  EXPECT_EQ(report["outcome"], "refused");
  EXPECT_EQ(report["refusal"], text);
  // Compared inside EXPECT_TRUE so that a failure prints only the expression; EXPECT_EQ would
  // print the contents of two database files.
  EXPECT_TRUE(ReadBytes(sample_.CataloguePath()) == before);
}

// A catalogue whose copy's name the file system cannot hold: refused before
// anything changes, the same text on screen and in the report. Kalimo.ini
// holds paths of 254 characters at most: the catalogue lies in a short
// folder, and its original copy is there already, so that the run's copy
// takes a dated name.
TEST_F(ProgramTest, ACatalogueWhoseCopyCannotBeNamedIsRefusedWithTheSameTextInTheReport) {
  const TempDir folder;
  // The length is chosen for the limit of 255 bytes per file name. The name has 1 + 223 + 4 = 228
  // bytes, a dated copy adds 26 and still fits with 254, and its .info record adds 5 more and
  // reaches 259. With 224 bytes the sum would be exactly 255, which is the maximum the message
  // advises.
  const std::string name = "K" + std::string(223, 'a') + ".mdb";
  const std::string catalogue = folder.File(name);
  // The length depends on where temporary folders are created. A very long base path would break
  // the limit of Kalimo.ini, and the test stops here instead of failing later with another
  // message.
  ASSERT_LE(catalogue.size(), 254u);
  std::filesystem::rename(sample_.CataloguePath(), catalogue);
  WriteTextFile(sample_.IniPath(), "[Files]\nKalimo Directory=" + sample_.HostDirectory() +
                                       "\nDataBase=" + catalogue + "\n");
  RecordingUi setup;
  // The original copy gets the shorter suffix, and even its record fits: 228 + 9 for .avant-34 + 5
  // for .info is 242. With this copy in place the program's own run needs a dated one, which is
  // the name that grows too long.
  ASSERT_TRUE(BackupCatalogue(setup, catalogue, kPassword, 34, 3).made);
  // directory_iterator gives entries in no fixed order, so the names are sorted before two
  // listings are compared. Equal listings show that the refused run left no partial copy or record
  // behind.
  const auto folder_names = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  };
  const std::vector<std::string> names_before = folder_names();
  const std::string before = ReadBytes(catalogue);
  const std::string path = empty_.File("compte-rendu.json");
  ProcessResult result = Run(WithIni({"--console", "--yes", "--report", path}));

  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const std::size_t from = result.err.find(" dans " + catalogue + ".copie-");
  ASSERT_NE(from, std::string::npos) << result.err;
  // The name of the copy holds a date the test cannot know, so it is cut out of the message
  // itself. Adding 6 skips " dans ", and the length is that of the catalogue's path plus the 26
  // bytes of the suffix, 7 for ".copie-" and 19 for what follows. The full text is then rebuilt
  // around that name.
  const std::string copy = result.err.substr(from + 6, catalogue.size() + 26);
  const std::string text = "Impossible de faire la copie de sauvegarde de " + catalogue + " dans " +
                           copy + ".\nSa fiche " + copy +
                           ".info ne peut pas être créée : le nom du fichier est trop long (259 "
                           "octets, 255 au plus dans ce dossier).\nDonnez à la base de données "
                           "un nom de 224 octets au plus (clé DataBase de Kalimo.ini).\nLa base "
                           "de données n'a pas été modifiée.";
  EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
  const nlohmann::json report = nlohmann::json::parse(ReadBytes(path));
  EXPECT_EQ(report["outcome"], "refused");
  EXPECT_EQ(report["refusal"], text);
  EXPECT_TRUE(ReadBytes(catalogue) == before);
  EXPECT_EQ(folder_names(), names_before);
}

TEST_F(ProgramTest, AReportThatCannotBeWrittenIsToldAndEndsWithStatus4) {
  // The folder "absent" is not created, so the report has nowhere to go. The run still ends with a
  // completed update, and status 4 tells this case apart from a failed update, which ends with 1.
  const std::string path = empty_.File("absent/compte-rendu.json");
  ProcessResult result = Run(WithIni({"--yes", "--report", path}));

  EXPECT_EQ(result.status, 4) << result.out << result.err;
  EXPECT_TRUE(result.err.ends_with("Le compte rendu n'a pas pu être écrit dans " + path +
                                   " : fichier ou dossier introuvable.\n"))
      << result.err;
  // The update itself completed.
  EXPECT_NE(result.out.find("Installation terminée\n"), std::string::npos) << result.out;
  EXPECT_EQ(LastUpdate(), "34\n");
}

TEST_F(ProgramTest, AReportNamingTheCatalogueIsRefusedBeforeAnythingRuns) {
  const std::string before = ReadBytes(sample_.CataloguePath());
  ProcessResult result = Run(WithIni({"--yes", "--report", sample_.CataloguePath()}));

  EXPECT_EQ(result.status, 2) << result.out << result.err;
  // Nothing on standard output and status 2 place the refusal with the errors in the options,
  // ahead of the header and of any work on the catalogue. Writing the report here would have
  // overwritten the database.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "kalimo-update : --report " + sample_.CataloguePath() +
                            " : ce fichier existe et n'est pas un compte rendu écrit par l'outil\n"
                            "Pour en savoir plus : kalimo-update --help\n");
  EXPECT_EQ(ReadBytes(sample_.CataloguePath()), before);
}

// BackupCopies not understood: named on the console and in the report, and
// no copy is deleted to keep a count.
TEST_F(ProgramTest, ABackupCopiesValueNotUnderstoodIsNamedAndDeletesNoCopy) {
  // The remark after the number is not cut off: the whole text "10 # dix" is taken as the value
  // and quoted back in the message. Rewriting the file drops the title but has to keep the
  // password.
  WriteTextFile(sample_.ToolDirectory() + "/kalimo-update.ini",
                std::string("[Settings]\nDatabasePassword=") + kPassword + "\nBackupCopies=10 # dix\n");
  const std::string report = empty_.File("compte-rendu.json");
  for (int run = 0; run < 3; ++run) {
    const ProcessResult result = Run(WithIni({"--console", "--yes", "--report", report}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("La valeur « 10 # dix » de BackupCopies (kalimo-update.ini) n'est "
                              "pas comprise"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Copie de sauvegarde supprimée"), std::string::npos) << result.out;
  }
  // One copy from each run: the original copy of the first and a dated one from each of the other
  // two.
  EXPECT_EQ(ListBackupCopies(sample_.CataloguePath()).size(), 3u);
  // All three runs wrote to the same path, so this is the report of the last one.
  const nlohmann::json written = nlohmann::json::parse(ReadBytes(report));
  ASSERT_EQ(written["settings_not_understood"].size(), 1u);
  EXPECT_NE(written["settings_not_understood"][0].get<std::string>().find("« 10 # dix »"),
            std::string::npos);
  EXPECT_TRUE(written["copies_deleted"].empty());
}

// The installation's folder renamed after two runs: the copies are listed
// with the path their record names, the original is put back with --yes,
// and another copy made there is put back only after the question.
TEST_F(ProgramTest, AfterTheInstallationMovedItsCopiesAreShownAndTheOriginalPutBack) {
  const std::string start = DatabaseChecksum(sample_.CataloguePath());
  // The first run leaves the original copy .avant-34 and the second a dated one. With the newest
  // listed first, the dated copy is number 1 and the original number 2, which the two restores
  // below depend on.
  ASSERT_EQ(Run(WithIni({"--console", "--yes"})).status, 0);
  ASSERT_EQ(Run(WithIni({"--console", "--yes"})).status, 0);
  // Taken before the folder is renamed, since afterwards the old path leads nowhere. It is the
  // path the copies are expected to be shown with.
  const std::string old_catalogue = SourcePath(sample_.CataloguePath());
  const std::filesystem::path moved = sample_.Root() / "Kalimo déplacé";
  std::filesystem::rename(sample_.HostDirectory(), moved);
  const std::string catalogue =
      (moved / std::filesystem::path(sample_.CataloguePath()).filename()).string();
  // Kalimo.ini still names the old folder, so it is rewritten for the new place; otherwise the
  // program would look for a catalogue that is gone.
  WriteTextFile(sample_.IniPath(), "[Files]\nKalimo Directory=" + moved.string() +
                                       "\nDataBase=" + catalogue + "\n");

  // --yes does not answer for a copy made when the catalogue was at another path, so the question
  // is asked. Standard input is empty, the end of input counts as no, and the run ends with the
  // status of a cancellation.
  const ProcessResult refused = Run(WithIni({"--restore=1", "--yes"}));
  EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
  EXPECT_NE(refused.out.find("     faite quand la base était à " + old_catalogue + "\n"),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("elle n'est remise en place qu'après la question, sans --yes."),
            std::string::npos)
      << refused.out;

  // Without a number the original is chosen, not the newest copy: number 2 in this list. For it
  // --yes is enough, although the folder has moved.
  const ProcessResult restored = Run(WithIni({"--restore", "--yes"}));
  EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
  EXPECT_NE(restored.out.find("Copie choisie : 2, " + catalogue + ".avant-34\n"), std::string::npos)
      << restored.out;
  EXPECT_EQ(DatabaseChecksum(catalogue), start);
}

// A slip of the completion key: --report names the original's record.
TEST_F(ProgramTest, AReportNamingACopysRecordIsRefusedAndTheRecordKept) {
  ASSERT_EQ(Run(WithIni({"--console", "--yes"})).status, 0);
  // The record of the copy the run has just made. It exists and was written by the tool, but it is
  // not a report, so being the tool's own file is not enough to be overwritten.
  const std::string record = sample_.CataloguePath() + ".avant-34.info";
  const std::string before = ReadBytes(record);
  ProcessResult result = Run(WithIni({"--yes", "--report", record}));
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_NE(result.err.find("n'est pas un compte rendu écrit par l'outil"), std::string::npos)
      << result.err;
  EXPECT_EQ(ReadBytes(record), before);
}

TEST_F(ProgramTest, StartQuestionIsAnsweredOnStandardInput) {
  constexpr const char* kQuestion = "Démarrer la mise à jour ? [O/n]\n";
  constexpr const char* kHint = "Répondez o (oui) pour démarrer ou n (non) pour annuler.\n";
  struct Case {
    const char* name;
    std::string input;
    int status;
    std::string dialogue;  // what follows the header
  };
  // The cases that cancel stand first, while the catalogue is still as the sample made it; the
  // later ones update it. Case and surrounding blanks do not matter, as " NON " shows. Enter alone
  // means yes, the capital O in [O/n], whereas the end of input means no, so a run without a
  // terminal does not start by itself.
  const Case cases[] = {
      {"n cancels", "n\n", 3, std::string(kQuestion) + "Mise à jour annulée.\n"},
      {"NON cancels", " NON \n", 3, std::string(kQuestion) + "Mise à jour annulée.\n"},
      {"end of input cancels", "", 3, std::string(kQuestion) + "Mise à jour annulée.\n"},
      {"another word asks again with a hint", "peut-être\nno\n", 3,
       std::string(kQuestion) + kHint + kQuestion + "Mise à jour annulée.\n"},
      {"Enter starts", "\n", 0, std::string(kQuestion) + "Veuillez patienter\n"},
      {"oui starts", "oui\n", 0, std::string(kQuestion) + "Veuillez patienter\n"},
      {"Y starts", "Y\n", 0, std::string(kQuestion) + "Veuillez patienter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both this and the expected header are taken anew in each pass, because the catalogue changes
    // on the way: the first accepted case brings it from no release to 34, and the cases after it
    // are shown the new standing.
    const std::string before = ReadBytes(sample_.CataloguePath());
    // The catalogue's release as the console tells it before the question.
    const std::string header =
        kHeader + StandingText(sample_.CataloguePath(), LastUpdateOf(sample_.CataloguePath(), kPassword), 34);
    ProcessResult result = Run(WithIni({"--console"}), c.input);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    // After a cancellation the output ends with the dialogue and can be compared whole. A started
    // run goes on printing its stages, so only its beginning is compared.
    if (c.status == 3) {
      EXPECT_EQ(result.out, header + c.dialogue);
      EXPECT_EQ(ReadBytes(sample_.CataloguePath()), before);
    } else {
      EXPECT_TRUE(result.out.starts_with(header + c.dialogue)) << result.out;
    }
  }
  EXPECT_EQ(LastUpdate(), "34\n");
}

TEST_F(ProgramTest, FailuresAndRefusalsEndWithStatus1) {
  const std::string install = "[KalimoWare, complément d'installation]\n";
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::vector<std::string> arguments;
    std::string expected_end;
  };
  // The expected texts and arguments are built together with this table, but each setup runs
  // later, in the loop. The setups add up: the second leaves Kalimo.ini with a missing folder, so
  // the third has to write the proper one back before it changes the version.
  const Case cases[] = {
      {"no Kalimo.ini anywhere",
       [] {},
       {"--console", "--yes"},
       std::string("[") + kTitle + "]\nImpossible de trouver le fichier '/Kalimo.ini\n" + install +
           "Impossible de trouver le Répertoire de Kalimo.ini\n"},
      {"install directory missing", [&] { WriteIni(empty_.File("absent")); }, WithIni({"--yes"}),
       install + "Impossible de trouver le Répertoire de KalimoWare\nChemin cherché : " +
           empty_.File("absent") + " (clé « Kalimo Directory » de " + sample_.IniPath() +
           ") : fichier ou dossier introuvable.\n"},
      {"version 2.99",
       [&] {
         WriteIni(sample_.HostDirectory());
         // The version comes from the header of the host's executable. 2.99 lies just below the
         // lowest accepted version, 3, and is printed with padding as " 2. 99".
         pe::WritePeFile(sample_.ExePath(),
                         {.file_version = std::array<std::uint16_t, 4>{2, 99, 0, 0}});
       },
       WithIni({"--yes"}),
       "[Kalimoware, mise à jour impossible]\nCette mise à jour n'est compatible qu'avec les "
       "versions 3 ou "
       "supérieures\nLa version de votre Kalimoware est :  2. 99\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    const std::string before = ReadBytes(sample_.CataloguePath());
    ProcessResult result = Run(c.arguments);
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // The boxes of a failure go to standard error, nothing else does.
    EXPECT_EQ(result.err, c.expected_end);
    EXPECT_EQ(ReadBytes(sample_.CataloguePath()), before);
  }
}

// The title holds real ESC and BEL bytes, and they must come out spelled as text. In the literal,
// a C++ hex escape takes in all the hex digits that follow it, so the next character matters: the
// "]", "T" and "[" after the escapes end them, while a letter from a to f would become part of the
// number.
TEST_F(ProgramTest, ControlCharactersFromTheSettingsNeverReachTheTerminal) {
  // A title that would rename the terminal, then clear it.
  WriteTextFile(sample_.ToolDirectory() + "/kalimo-update.ini",
                std::string("[Settings]\nDatabasePassword=") + kPassword +
                    "\nApplicationTitle=\x1b]0;pris\x07Titre\x1b[2J\n");

  // Without --ini no Kalimo.ini is found, and the box for that failure has no title of its own. It
  // therefore carries the title from the settings, which is how the bytes get to the output.
  ProcessResult result = Run({"--yes"});

  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with("[\\x1b]0;pris\\x07Titre\\x1b[2J]\n")) << result.err;
  // Both streams are searched, so moving the message from one to the other would not hide an
  // escape.
  EXPECT_EQ((result.out + result.err).find('\x1b'), std::string::npos);
}

TEST_F(ProgramBesideTheHostTest, RunningHostIsRefusedWithStatus1) {
  TempDir host_copy;
  // Declared after its folder and so destroyed first: the process object goes before the folder
  // that holds the file it runs from.
  testing::RunningCopy running(host_copy.File("Kalimo.exe"));
  const std::string before = ReadBytes(sample_.CataloguePath());

  ProcessResult result = Run(WithIni({"--yes"}));

  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_EQ(result.err,
            "[KALIMOWARE doit être fermé]\nKALIMOWARE est actuellement en cours d'exécution.\n"
            "Vous devez fermer KALIMOWARE et relancer la mise à jour\n");
  EXPECT_EQ(ReadBytes(sample_.CataloguePath()), before);
}

TEST_F(ProgramTest, BadOptionsAreNamedOnStandardErrorWithStatus2) {
  // One case for each way an option can be wrong: unknown, without its value, a stray word, given
  // twice. No --ini is needed, and the empty standard output shows that the options are judged
  // before the header is printed.
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {{{"--bogus"}, "option inconnue : --bogus"},
               {{"--ini"}, "l'option --ini attend une valeur"},
               {{"--console", "Kalimo.ini"}, "argument inattendu : Kalimo.ini"},
               {{"--yes", "--yes"}, "option donnée deux fois : --yes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    ProcessResult result = Run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "kalimo-update : " + c.named +
                              "\nPour en savoir plus : kalimo-update --help\n");
  }
}

TEST_F(ProgramTest, AClosedOrFullOutputNeverCutsTheRunShort) {
  using testing::StandardOutput;
  // The two cases lose the output for different reasons, and the message has to name the right one
  // in brackets.
  const struct {
    StandardOutput output;
    const char* cause;
  } cases[] = {
      {StandardOutput::kClosedPipe, "la sortie a été fermée par le programme qui la lisait"},
      {StandardOutput::kFullDisk, "le disque est plein"},
  };
  const std::string lost = "kalimo-update : la sortie standard n'a pas pu être écrite jusqu'au bout (";
  for (const auto& c : cases) {
    // The run goes to its end, its report written, and tells the loss.
    const std::string report = empty_.File("report.json");
    // Status 5 means that the work was done but part of the output was lost. The report and the
    // catalogue are checked next, because standard output can no longer show that the run was
    // completed.
    ProcessResult run = Run(WithIni({"--yes", "--report=" + report}), "", c.output);
    EXPECT_EQ(run.status, 5) << c.cause << "\n" << run.err;
    EXPECT_NE(run.err.find(lost + c.cause + ")"), std::string::npos) << run.err;
    EXPECT_EQ(LastUpdate(), "34\n");
    EXPECT_EQ(nlohmann::json::parse(ReadBytes(report)).at("outcome"), "succeeded");
    // The next case uses the same path. With the file removed, its check cannot pass on the report
    // left by this one.
    std::filesystem::remove(report);

    // A trial's temporary copy goes too.
    TempDir temporary;
    // A trial works on a temporary copy, so TMPDIR leads to a folder of its own. If the folder is
    // empty afterwards, the copy was removed even though the output failed.
    ProcessResult trial =
        Run(WithIni({"--dry-run", "--yes"}), "", c.output, {{"TMPDIR", temporary.path().string()}});
    EXPECT_EQ(trial.status, 5) << trial.err;
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));

    // A failure keeps its own status.
    ProcessResult failed = Run({"--yes", "--ini", empty_.File("absent.ini")}, "", c.output);
    // The failure outranks the lost output: the status stays 1 and does not become 5, but the loss
    // is still told on standard error.
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find(lost + c.cause + ")"), std::string::npos) << failed.err;

    ProcessResult help = Run({"--help"}, "", c.output);
    EXPECT_EQ(help.status, 5);
    // For --help nothing ran, so the message ends with the plain remark that some of the text is
    // lost, and it is all there is on standard error.
    EXPECT_EQ(help.err, lost + c.cause + ") ; une partie des messages est perdue.\n");
  }
}

// A trial's temporary folder on a disk of growing sizes: it fills while the
// copy is made, then during the stages, until the trial completes. Each
// failure names the folder, which is left empty.
TEST_F(ProgramTest, ATrialWhoseTemporaryFolderFillsSaysSo) {
  const std::string before = ReadBytes(sample_.CataloguePath());
  bool failed_copying = false, failed_in_stages = false, completed = false;
  // Starts at 64 KiB and grows by 32 KiB while below 4 MiB, 126 sizes at most, and stops at the
  // first trial that completes. The step has to stay small enough for at least one size to hold
  // the copy but not the stages.
  for (std::uintmax_t size = 64 * 1024; !completed && size < 4 * 1024 * 1024; size += 32 * 1024) {
    TempDir temporary;
    const std::string folder = temporary.path().string();
    // A tmpfs with a size option acts as a disk that really fills up: for the first pass the
    // option is "size=65536". Mounting takes privileges, so without them the test is skipped, not
    // failed.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(size)).c_str()) != 0) {
      GTEST_SKIP() << "mounting a small disk needs root";
    }
    ProcessResult trial = Run(WithIni({"--dry-run", "--yes"}), "", testing::StandardOutput::kFile,
                              {{"TMPDIR", folder}});
    // Read before unmounting. Afterwards the path shows the folder underneath the mount, which is
    // empty whatever the trial left on the small disk.
    const bool empty = std::filesystem::is_empty(folder);
    // MNT_DETACH takes the mount out of the tree at once, even if something still uses it. It has
    // to go before temporary is destroyed, since a folder that is a mount point cannot be removed.
    umount2(folder.c_str(), MNT_DETACH);
    EXPECT_TRUE(empty) << size;
    if (trial.status == 0) {
      completed = true;
      break;
    }
    EXPECT_EQ(trial.status, 1) << size << trial.err;
    EXPECT_NE(trial.err.find("C'est le dossier temporaire de l'essai, " + folder +
                             ", qui est plein : libérez-y de la place ou choisissez un autre "
                             "dossier avec la variable TMPDIR."),
              std::string::npos)
        << size << "\n" << trial.err;
    // Both kinds of failure name the full folder. This sentence belongs to the making of the copy,
    // so a failure without it happened later, during the stages.
    if (trial.err.find("Impossible de faire la copie temporaire de " + sample_.CataloguePath() +
                       " pour l'essai dans le dossier temporaire " + folder + ".\n") !=
        std::string::npos) {
      failed_copying = true;
    } else {
      failed_in_stages = true;
    }
  }
  // All three outcomes must have been seen. If the sample grows a good deal, the upper limit may
  // be reached before a trial completes, and the limit or the step then needs adjusting.
  EXPECT_TRUE(failed_copying);
  EXPECT_TRUE(failed_in_stages);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(ReadBytes(sample_.CataloguePath()) == before);
}

// As a user who may not write where root installed the host and the tool:
// a trial reads the catalogue, an update is refused at the checks (by a
// symbolic link too), and a release the user cannot open read-only says why.
TEST_F(ProgramTest, AsAUserWhoMayOnlyReadTheInstallation) {
  if (geteuid() != 0) GTEST_SKIP() << "changing users needs root";
  namespace fs = std::filesystem;
  const std::string catalogue = sample_.CataloguePath();
  // Root's installation, open for reading; a folder of the user's own.
  for (const fs::path& folder : {sample_.Root(), empty_.path()}) {
    // Gives the mode 0755: others may list and enter the folder but not write in it. Without it
    // the other user could not even reach the program below.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  const fs::path own = empty_.path() / "own";
  fs::create_directories(own);
  // The two ids have to be those of nobody and nogroup, the names setpriv is given below. If they
  // differed, the user could not write its report or a temporary copy in this folder.
  ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
  const std::string report = (own / "report.json").string();
  // Puts setpriv's options and the program's path before the program's own arguments; setpriv then
  // starts the program as the other user. --clear-groups drops root's supplementary groups, which
  // could otherwise still grant access. HOME and TMPDIR are the user's own folder, so what the run
  // has to write has a place.
  const auto as_user = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program_});
    return RunProcess("/usr/bin/setpriv", arguments,
                      {{"HOME", own.string()}, {"TMPDIR", own.string()}, {"PATH", "/usr/bin:/bin"}});
  };
  const std::string before = ReadBytes(catalogue);

  // The trial comes first and succeeds with read access alone, because its changes go to a copy in
  // the user's own folder.
  ProcessResult trial = as_user(WithIni({"--dry-run", "--yes"}));
  EXPECT_EQ(trial.status, 0) << trial.out << trial.err;
  EXPECT_NE(trial.out.find("Essai terminé"), std::string::npos) << trial.out;

  ProcessResult update = as_user(WithIni({"--yes", "--report=" + report}));
  EXPECT_EQ(update.status, 1);
  EXPECT_NE(update.err.find("La base de données " + catalogue +
                            " ne peut pas être modifiée maintenant.\nLe fichier " + catalogue +
                            " ne peut pas être écrit : accès refusé (droits insuffisants).\n"),
            std::string::npos)
      << update.err;
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(report)).at("outcome"), "refused");

  // The file may be written, through a link, but not its folder, where the journal goes.
  fs::permissions(catalogue, fs::perms::others_write, fs::perm_options::add);
  const std::string link = (own / "Kalimo.mdb").string();
  // The link lies in a folder where the user may write and leads to a catalogue in one where the
  // user may not. SQLite puts the journal beside the real file, so the folder of the link's target
  // decides, and the message has to name both paths to be understood.
  fs::create_symlink(catalogue, link);
  WriteTextFile(sample_.IniPath(), "[Files]\nKalimo Directory=" + sample_.HostDirectory() +
                                       "\nDataBase=" + link + "\n");
  ProcessResult linked = as_user(WithIni({"--yes", "--report=" + report}));
  EXPECT_EQ(linked.status, 1);
  EXPECT_NE(linked.err.find("La base de données " + link +
                            " ne peut pas être modifiée maintenant.\nLe dossier " +
                            sample_.HostDirectory() + " (" + link + " est un lien vers " +
                            catalogue +
                            "), où le moteur crée le journal de la base, n'accepte pas de "
                            "nouveaux fichiers : accès refusé (droits insuffisants).\n"),
            std::string::npos)
      << linked.err;
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(report)).at("outcome"), "refused");
  EXPECT_TRUE(ReadBytes(catalogue) == before);

  const std::string release = sample_.ReleasePath();
  // A release changed in place comes without its checksum file: SQLite alone checks it.
  fs::remove(release + ".sha256");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(release.c_str(), &db), SQLITE_OK);
    // The journal mode is stored in the database file, so it is still WAL when the program opens
    // it. Reading such a database normally needs a -shm file beside it, which this user cannot
    // create in the release's folder.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  ProcessResult wal = as_user(WithIni({"--dry-run", "--yes"}));
  EXPECT_EQ(wal.status, 1);
  EXPECT_NE(wal.err.find("Impossible d'ouvrir la base de données KalimoUD\nErreur No  3027   "),
            std::string::npos)
      << wal.err;
  EXPECT_NE(wal.err.find("\nFichier : " + release + "\nElle est en mode WAL"), std::string::npos)
      << wal.err;

  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(release.c_str(), &db), SQLITE_OK);
    // Goes back to a rollback journal before the next case. The unfinished journal it needs is the
    // -journal file, which a database in WAL mode does not use.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // A journal left by an interrupted change has to be rolled back before the database can be read.
  // The rollback writes to the file, which this user may not do, so the opening fails and the
  // message names the journal.
  LeaveHotJournal(release);
  ProcessResult hot = as_user(WithIni({"--dry-run", "--yes"}));
  EXPECT_EQ(hot.status, 1);
  EXPECT_NE(hot.err.find("\nFichier : " + release + "\nUn journal inachevé l'accompagne (" +
                         release + "-journal)"),
            std::string::npos)
      << hot.err;
}

TEST_F(ProgramTest, HelpAndVersionGoToStandardOutputWithStatus0) {
  // No --ini is given, so the help must come without an installation being found.
  ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Utilisation : kalimo-update [OPTION]...\n")) << help.out;

  // Whatever else is asked, --version alone is answered.
  ProcessResult version = Run({"--console", "-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // KALIMO_VERSION has to be defined by the build. The second line gives the number of the release
  // beside the program, so the answer covers the data as well as the tool.
  EXPECT_EQ(version.out, std::string("kalimo-update ") + KALIMO_VERSION + "\nDonnées N° 34\n");
}

TEST_F(ProgramTest, ReleaseOptionReadsTheReleaseFromElsewhere) {
  TempDir elsewhere;
  const std::string moved = elsewhere.File("release 34.mdb");
  // Only the .mdb is moved, to a name with a space in it. A rename works within one file system,
  // so both temporary folders have to lie on the same one.
  std::filesystem::rename(sample_.ToolDirectory() + "/KalimoUD.mdb", moved);

  ProcessResult missing = Run(WithIni({"--yes"}));
  EXPECT_EQ(missing.status, 1);
  const std::string beside = sample_.ToolDirectory() + "/KalimoUD.mdb";
  const std::string shared = empty_.File("release") + "/";
  // The message lists both places in the order they are tried and advises the shared one. That
  // folder comes from KALIMO_RELEASE_DIR, which Run sets, so the text depends on the test's
  // environment and not on the machine.
  EXPECT_TRUE(missing.err.starts_with(
      "[" + std::string(kTitle) + "]\nImpossible de trouver le fichier " + beside +
      "\nLa base de données de la mise à jour a été cherchée ici :\n  " + beside + "\n  " + shared +
      "KalimoUD.mdb\nPlacez le fichier KalimoUD.mdb fourni avec la mise à jour dans " + shared +
      ", ou lancez kalimo-update --release=FICHIER pour le lire ailleurs.\n"))
      << missing.err;

  // A path given by --release is the only one tried: the message says that this file does not
  // exist and does not list the usual places.
  ProcessResult wrong = Run(WithIni({"--yes", "--release=" + moved + ".absent"}));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("Impossible de trouver le fichier " + moved +
                           ".absent\nLe fichier donné par --release n'existe pas."),
            std::string::npos)
      << wrong.err;

  ProcessResult result = Run(WithIni({"--yes", "--release=" + moved}));
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(LastUpdate(), "34\n");
}

TEST_F(ProgramTest, AReleaseInTheSharedFolderIsFoundWithoutAnOption) {
  // Run already passes this path as KALIMO_RELEASE_DIR. Once the folder holds the release and the
  // program's own folder does not, the second place of the search is used.
  std::filesystem::create_directories(empty_.File("release"));
  std::filesystem::rename(sample_.ToolDirectory() + "/KalimoUD.mdb",
                          empty_.File("release/KalimoUD.mdb"));

  ProcessResult result = Run(WithIni({"--yes"}));
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(LastUpdate(), "34\n");
}

TEST_F(ProgramTest, SecondRunWhileAnotherProcessHoldsTheCatalogueIsRefusedAtOnce) {
  const std::string before = ReadBytes(sample_.CataloguePath());
  // Another process holds the run lock on the catalogue for as long as it lives.
  testing::BackgroundProcess holder("/usr/bin/flock",
                                   {"--no-fork", sample_.CataloguePath(), "sleep", "60"});
  // The other process needs a moment to start and take the lock, so this polls for up to 500 times
  // 10 ms, 5 seconds in all. Each turn asks through a new RunLock object. With --no-fork, flock
  // becomes the sleep itself, so the lock goes with that one process.
  for (int i = 0; i < 500 && !RunLock(sample_.CataloguePath()).Busy(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(RunLock(sample_.CataloguePath()).Busy());

  const auto started = std::chrono::steady_clock::now();
  ProcessResult result = Run(WithIni({"--console", "--yes"}));

  EXPECT_EQ(result.status, 1);
  // The holder sleeps for 60 seconds, so ending within 4 shows that the program refuses and does
  // not wait for the lock to be released.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_NE(result.err.find("Une autre mise à jour de la base de données " +
                            sample_.CataloguePath() + " est en cours."),
            std::string::npos)
      << result.out << result.err;
  EXPECT_EQ(result.out.find("Mise à jour des labos"), std::string::npos);
  EXPECT_TRUE(ReadBytes(sample_.CataloguePath()) == before);
  // The refusal comes before the backup as well: a copy left here would be taken for the state
  // before an update that did not happen.
  EXPECT_FALSE(std::filesystem::exists(sample_.CataloguePath() + ".avant-34"));
}

TEST_F(ProgramTest, DryRunThenRunThenRestoreEndWithTheCatalogueOfTheStart) {
  const std::string catalogue = sample_.CataloguePath();
  const std::string start = ReadBytes(catalogue);
  const std::string start_checksum = DatabaseChecksum(catalogue);
  // The word struct is needed because stat is also the name of the function called on the next
  // line.
  struct stat before {};
  ASSERT_EQ(stat(catalogue.c_str(), &before), 0);

  ProcessResult trial = Run(WithIni({"--dry-run", "--yes"}));
  EXPECT_EQ(trial.status, 0) << trial.out << trial.err;
  EXPECT_NE(trial.out.find("[KalimoWare, mise à jour]\nEssai terminé : la base de données n'a pas "
                           "été modifiée.\n"),
            std::string::npos)
      << trial.out;
  struct stat after_trial {};
  ASSERT_EQ(stat(catalogue.c_str(), &after_trial), 0);
  EXPECT_TRUE(ReadBytes(catalogue) == start);
  // Equal bytes would also result from writing the same content again. The unchanged modification
  // time, compared down to the nanosecond, shows that the trial did not write to the catalogue.
  EXPECT_EQ(after_trial.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after_trial.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  ProcessResult run = Run(WithIni({"--console", "--yes"}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(LastUpdate(), "34\n");
  // The trial printed the account the real run then printed.
  const std::size_t trial_account = trial.out.find("Compte rendu (sur la copie) :\n");
  const std::size_t run_account = run.out.find("Compte rendu :\n");
  ASSERT_NE(trial_account, std::string::npos) << trial.out;
  ASSERT_NE(run_account, std::string::npos) << run.out;
  // The headings differ, as the trial's says that the account is of the copy, so both texts are
  // cut at the first line break after them. From there to the end of the output they must agree
  // exactly.
  EXPECT_EQ(trial.out.substr(trial.out.find('\n', trial_account)),
            run.out.substr(run.out.find('\n', run_account)));
  EXPECT_TRUE(ReadBytes(catalogue + ".avant-34") == start);

  // For a restore, Enter alone means no, the capital N in [o/N], the opposite of the start
  // question. A restore replaces the catalogue, so it needs an explicit yes.
  ProcessResult refused = Run(WithIni({"--restore"}), "\n");
  EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
  // The date, the time and the size vary and are matched by pattern. The catalogue's path goes
  // into the expression unescaped: its dots match themselves, but a temporary folder with a plus
  // sign or a bracket in its name would change the meaning.
  const std::regex listing(
      "Copies de sauvegarde \\(la plus récente d'abord\\) :\n"
      "  1\\. ../../.... à ..:..:..  avant la mise à jour N° 34  [0-9]+ Ko  \\(copie d'origine, "
      "avant la mise à jour N° 34\\)\n"
      "     " + catalogue + "\\.avant-34\n"
      "Copie choisie : 1, " + catalogue + "\\.avant-34\n"
      "Elle remplacera " + catalogue + "\\.\n"
      "Remettre cette copie en place \\? \\[o/N\\]\n"
      "Remise en place annulée\\.\n");
  EXPECT_TRUE(std::regex_search(refused.out, listing)) << refused.out;
  EXPECT_EQ(LastUpdate(), "34\n");

  ProcessResult restored = Run(WithIni({"--restore", "--yes"}));
  EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
  EXPECT_NE(restored.out.find("a été remise en place : " + catalogue), std::string::npos)
      << restored.out;
  EXPECT_EQ(DatabaseChecksum(catalogue), start_checksum);
}

// Copies do not pile up: with BackupCopies=1 (one besides the original), the
// third run deletes the copy the second made (never the original) and names it on the console and in
// its report; --restore=N then puts back the N-th copy listed.
TEST_F(ProgramTest, RunsKeepAFewCopiesNameThoseDeletedAndRestoreTheOneChosen) {
  WriteTextFile(sample_.ToolDirectory() + "/kalimo-update.ini",
                std::string("[Settings]\nDatabasePassword=") + kPassword +
                    "\nApplicationTitle=" + kTitle + "\nBackupCopies=1\n");
  const std::string catalogue = sample_.CataloguePath();
  const std::string report_path = empty_.File("compte-rendu.json");
  std::vector<std::string> outputs;
  // The first run makes the original copy, the second a dated one, and the third another dated
  // one, which exceeds the limit of one and leads to the deletion of the second run's copy. The
  // report's path is the same each time, so the file read below is that of the third run.
  for (int run = 0; run < 3; ++run) {
    ProcessResult result = Run(WithIni({"--yes", "--report=" + report_path}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    outputs.push_back(result.out);
  }
  const nlohmann::json report = nlohmann::json::parse(ReadBytes(report_path));
  ASSERT_EQ(report["copies_deleted"].size(), 1u) << report.dump();
  const std::string deleted = report["copies_deleted"][0];
  EXPECT_TRUE(deleted.starts_with(catalogue + ".copie-")) << deleted;
  EXPECT_NE(outputs[2].find("Copie de sauvegarde supprimée : " + deleted + "\n"), std::string::npos)
      << outputs[2];
  // After the second run there is one dated copy besides the original, just what the setting
  // allows, so nothing may be deleted yet.
  EXPECT_EQ(outputs[1].find("Copie de sauvegarde supprimée"), std::string::npos) << outputs[1];
  EXPECT_FALSE(std::filesystem::exists(deleted));
  EXPECT_TRUE(std::filesystem::exists(catalogue + ".avant-34"));

  // Two copies are left, the newest dated one and the original, so 3 is the first number out of
  // range.
  ProcessResult too_far = Run(WithIni({"--restore=3", "--yes"}));
  EXPECT_EQ(too_far.status, 1);
  EXPECT_NE(too_far.err.find("Il n'y a pas de copie N° 3 : il y en a 2."), std::string::npos)
      << too_far.out << too_far.err;

  // Here --yes is enough for a dated copy, because it was made with the catalogue at its present
  // path. After a move of the installation the same request would wait for an answer.
  ProcessResult second = Run(WithIni({"--restore=1", "--yes"}));
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("Copie choisie : 1, " + catalogue + ".copie-"), std::string::npos)
      << second.out;
  EXPECT_EQ(LastUpdate(), "34\n");  // the copy of the third run: a catalogue at 34
}

// The program killed (SIGKILL) at moments spread over its restore of a
// 16 MB copy (a few seconds here, most of them the password checks): each time the catalogue is, for SQLite, either the one of
// before or the copy.
TEST_F(ProgramTest, ARestoreKilledAtAnyMomentLeavesTheCatalogueAsBeforeOrAsTheCopy) {
  const std::string catalogue = sample_.CataloguePath();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue.c_str(), &db), SQLITE_OK);
    // The extra table of 16,000,000 zero bytes makes the restore long enough for the kills to land
    // in the middle of it. It is added before the update, so both the copy and the updated
    // catalogue hold it.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Lest(x); INSERT INTO Lest VALUES (zeroblob(16000000))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ProcessResult run = Run(WithIni({"--yes"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string copy_checksum = DatabaseChecksum(catalogue + ".avant-34");
  const std::string updated = ReadBytes(catalogue);
  const std::string updated_checksum = DatabaseChecksum(catalogue);
  // The verdict below tells the two states apart by checksum; if these were equal, the test would
  // prove nothing.
  ASSERT_NE(copy_checksum, updated_checksum);
  // exec replaces the shell with the program, so the kill reaches the program itself and not a
  // shell in front of it. The two paths are passed as $0 and $1 instead of being pasted into the
  // command, so blanks in them do no harm.
  auto start_restore = [&] {
    return std::make_unique<testing::BackgroundProcess>(
        "/bin/sh", std::vector<std::string>{"-c", "exec \"$0\" --restore --yes --ini \"$1\" >/dev/null 2>&1",
                                            program_, sample_.IniPath()});
  };
  // The kills are spread over what one whole restore takes on this machine, and a little past it.
  const auto started = std::chrono::steady_clock::now();
  // One undisturbed restore is timed first, so that the delays suit the machine. It must end with
  // status 0 within 60 seconds, or there is nothing to spread the kills over.
  ASSERT_EQ(start_restore()->Wait(std::chrono::seconds(60)), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  constexpr int kKills = 16;
  std::map<std::string, int> seen;
  for (int kill = 0; kill <= kKills + kKills / 4; ++kill) {
    // The loop makes 21 passes, from 0 to 20. If a whole restore takes 3200 ms, the kills fall at
    // 0, 200, 400 and so on up to 4000 ms, so the last ones come after the normal end.
    const auto delay = whole * kill / kKills;
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " ms of " +
                 std::to_string(whole.count()));
    testing::WriteBytes(catalogue, updated);
    // A killed pass may leave its journal behind. SQLite would roll it back into the file just
    // written, mixing pages of two states, so it has to go before the next restore starts.
    std::filesystem::remove(catalogue + "-journal");
    {
      // The block sets the moment of the kill: the process object is destroyed at the closing
      // brace, right after the delay.
      const auto restore = start_restore();
      std::this_thread::sleep_for(delay);
    }
    // The file is judged through SQLite and not by its raw bytes. A kill may leave a half-written
    // file with a journal beside it, and that is sound as long as opening it brings back one of
    // the two states.
    EXPECT_EQ(IntegrityCheck(catalogue), "ok");
    const std::string now = DatabaseChecksum(catalogue);
    EXPECT_TRUE(now == updated_checksum || now == copy_checksum);
    // The tally is printed for information and not checked, since how many kills fall on each side
    // depends on the machine.
    ++seen[now == updated_checksum ? "avant" : "copie"];
  }
  std::cout << "avant : " << seen["avant"] << ", copie : " << seen["copie"] << '\n';
}

// Root writes anything: the program runs as nobody on a catalogue it may only
// read, in a folder it may not write. The restore is refused naming the
// folder and what to do, and the catalogue stays whole.
TEST_F(ProgramTest, ARestoreOverAReadOnlyCatalogueIsRefusedAndLeavesItAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "dropping to nobody needs root";
  // This first update runs with the test's full rights and leaves the .avant-34 copy that the
  // restore below will try to put back.
  ProcessResult run = Run(WithIni({"--yes"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string catalogue = sample_.CataloguePath();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sample_.Root())) {
    // Makes the installation readable for others without letting them write. The order of the
    // calls matters: the loop also takes the execute bit from the program and resets the
    // catalogue's mode, so both are set again after it.
    chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
  }
  chmod(sample_.Root().c_str(), 0755);
  chmod(catalogue.c_str(), 0444);
  chmod(program_.c_str(), 0755);
  const std::string before = ReadBytes(catalogue);

  // Calls setpriv directly, with an environment of its own, because Run starts the program as the
  // current user. HOME leads to a folder that does not exist.
  ProcessResult restore = RunProcess(
      "/usr/bin/setpriv",
      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program_, "--restore", "--yes",
       "--ini", sample_.IniPath()},
      {{"HOME", "/nonexistent"}, {"XDG_CONFIG_HOME", empty_.File("config")},
       {"XDG_CONFIG_DIRS", empty_.File("shared")}, {"PATH", "/usr/bin:/bin"}});

  EXPECT_EQ(restore.status, 1) << restore.out << restore.err;
  EXPECT_NE(restore.err.find("La copie " + catalogue + ".avant-34 n'est pas remise en place : le "
                             "dossier " + sample_.HostDirectory() + " n'accepte pas d'écriture"),
            std::string::npos)
      << restore.err;
  EXPECT_NE(restore.err.find("Donnez le droit d'écrire dans ce dossier"), std::string::npos);
  EXPECT_NE(restore.err.find("La base de données n'a pas été modifiée."), std::string::npos);
  EXPECT_TRUE(ReadBytes(catalogue) == before);
}

// A 100 MB file of a report's name, a report whose catalogue holds a line
// break: --history reads at most 1 MB of each file under a 300 MB memory
// limit, names the file it passed over and keeps every run on one line.
TEST_F(ProgramTest, HistoryReadsABoundOfEachFileAndNamesThoseItPassedOver) {
  const std::string folder = empty_.File("state") + "/kalimo-update";
  std::filesystem::create_directories(folder);
  const std::string huge = folder + "/20261201-000000-000000-1.json";
  {
    std::ofstream out(huge, std::ios::binary);
    // The file is well-formed JSON from the first brace to the last and has the fields of a
    // genuine report, so its size is what rules it out.
    out << "{\"format\": 1, \"task\": \"update\", \"outcome\": \"succeeded\", \"catalogue\": \"";
    // 1 << 20 is 1,048,576 bytes, and 100 such blocks make about 105 MB. The same block is written
    // repeatedly, so the test itself needs little memory.
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) out << block;
    out << "\"}\n";
  }
  // The doubled backslash puts \n into the JSON, which becomes a real line break once parsed. What
  // follows it imitates the start of a history line, so printed as it is it would pass for another
  // run.
  WriteTextFile(folder + "/20261202-000000-000000-1.json",
                "{\"format\": 1, \"task\": \"update\", \"outcome\": \"succeeded\", "
                "\"release\": 34, \"catalogue\": \"/a/Kalimo.mdb\\n01/01/2026 00:00:00  "
                "mise à jour\"}\n");
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory cannot live under an address-space limit.
  const std::string runner = program_;
  const std::vector<std::string> arguments = {"--history"};
#else
  const std::string runner = "/usr/bin/prlimit";
  // prlimit caps the address space at 300,000,000 bytes and then starts the program. The limit is
  // wide enough for the program but leaves little room for careless handling of the large file.
  const std::vector<std::string> arguments = {"--as=300000000", "--", program_, "--history"};
#endif
  const ProcessResult history =
      RunProcess(runner, arguments,
                 {{"XDG_STATE_HOME", empty_.File("state")}, {"HOME", empty_.File("home")},
                  {"PATH", "/usr/bin:/bin"}},
                 "", testing::StandardOutput::kFile);
  EXPECT_EQ(history.status, 0) << history.err;
  std::vector<std::string> lines;
  std::istringstream text(history.out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // One heading, one line for the readable report, one heading for the files passed over and one
  // path. A line break let through from the catalogue's name would make it five.
  ASSERT_EQ(lines.size(), 4u) << history.out;
  EXPECT_NE(lines[1].find("/a/Kalimo.mdb\\x0a01/01/2026"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "Fichiers passés (plus de 1 Mo, ou pas un compte rendu) :");
  EXPECT_EQ(lines[3], "  " + huge);
}

TEST_F(ProgramTest, EveryRunKeepsItsReportAndHistoryListsThem) {
  const std::string catalogue = sample_.CataloguePath();
  // The three runs differ in task and outcome: a trial, an update and a restore that is cancelled.
  // The list shows them in reverse, the newest first.
  EXPECT_EQ(Run(WithIni({"--dry-run", "--yes"})).status, 0);
  EXPECT_EQ(Run(WithIni({"--console", "--yes"})).status, 0);
  EXPECT_EQ(Run(WithIni({"--restore"}), "n\n").status, 3);

  // $XDG_STATE_HOME is not set: the folder under $HOME. Each line: the catalogue's
  // release before and after (release 33 has no number yet; a trial leaves it).
  const std::string folder = empty_.File("home") + "/.local/state/kalimo-update";
  const ProcessResult history = Run({"--history"});
  EXPECT_EQ(history.status, 0) << history.err;
  // The raw strings contain real line breaks that belong to the pattern, so their lines must stay
  // at the left margin without indentation. The folder and the catalogue's path are inserted
  // unescaped, as in the listing of copies above.
  const std::regex expected(
      "Comptes rendus gardés dans " + folder + R"( \(le plus récent d'abord\) :
\d\d/\d\d/\d{4} \d\d:\d\d:\d\d  remise en place  annulation  34 → 34  )" + catalogue + R"(
\d\d/\d\d/\d{4} \d\d:\d\d:\d\d  mise à jour      réussite    — → 34   )" + catalogue + R"(
\d\d/\d\d/\d{4} \d\d:\d\d:\d\d  essai            réussite    — → —    )" + catalogue + "\n");
  EXPECT_TRUE(std::regex_match(history.out, expected)) << history.out;
  // Each kept report is the JSON of --report.
  std::size_t kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const nlohmann::json report = nlohmann::json::parse(ReadBytes(entry.path().string()));
    EXPECT_EQ(report["catalogue"], catalogue);
    ++kept;
  }
  // Three runs leave three files: the trial and the cancelled restore are kept as well as the
  // update, and --history adds none of its own.
  EXPECT_EQ(kept, 3u);
}

TEST_F(ProgramTest, AStateFolderThatCannotBeWrittenNeverStopsARun) {
  // A file where the state folder should be: refused even to root.
  WriteTextFile(empty_.File("home") + "/.local/state", "pas un dossier");
  const ProcessResult run = Run(WithIni({"--console", "--yes"}));
  // Status 0 although the report could not be kept. A report asked for with --report is different:
  // failing to write that one ends with status 4.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(LastUpdate(), "34\n");
  EXPECT_NE(run.err.find("Le compte rendu n'a pas pu être gardé dans " + empty_.File("home") +
                         "/.local/state/kalimo-update : "),
            std::string::npos)
      << run.err;
  // The obstacle must still be there: the program may not remove a file to make room for its
  // folder.
  EXPECT_TRUE(std::filesystem::is_regular_file(empty_.File("home") + "/.local/state"));
}

TEST_F(ProgramTest, AStateFolderTheUserMayNotWriteNeverStopsARun) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as nobody";
  }
  // Everything of the run belongs to nobody, but its state folder to root.
  const std::string state = empty_.File("state");
  // Created by the test as root and left out of the change of owner below, so the program, running
  // as nobody, cannot create its own subfolder in it.
  std::filesystem::create_directories(state);
  // The change covers the catalogue, its folder and the program, so the update itself meets no
  // obstacle, and what is left to fail is the keeping of the report.
  ASSERT_EQ(RunProcess("/bin/chown", {"-R", "nobody:nogroup", sample_.Root().string()}, {}).status,
            0);
  // XDG_STATE_HOME is set here, so the reports belong under it and not under HOME, which leads
  // nowhere.
  const ProcessResult run = RunProcess(
      "/usr/bin/setpriv",
      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program_, "--console", "--yes",
       "--ini", sample_.IniPath()},
      {{"HOME", "/nonexistent"}, {"XDG_STATE_HOME", state}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(LastUpdate(), "34\n");
  EXPECT_NE(run.err.find("Le compte rendu n'a pas pu être gardé dans " + state +
                         "/kalimo-update : accès refusé (droits insuffisants)"),
            std::string::npos)
      << run.err;
  // The refused attempt must not leave an empty subfolder either.
  EXPECT_FALSE(std::filesystem::exists(state + "/kalimo-update"));
}

}  // namespace
}  // namespace kalimo
