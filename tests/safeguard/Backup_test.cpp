// The copy made before the first write: the very bytes of the catalogue with
// its record, the original kept, a few copies kept, and no copy (and no run)
// when the disk is full.
#include "safeguard/Backup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>

#include "FileFacts.h"
#include "SampleInstallationFixture.h"
#include "SmallDisk.h"
#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "dataupdate/DataUpdate.h"
#include "safeguard/CopyRecord.h"
#include "safeguard/Restore.h"
#include "schema/SchemaUpgrade.h"
#include "RecordingUi.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::FactsOf;
using testing::ReadBytes;
using testing::SampleInstallation;
using testing::SmallDisk;
using testing::WriteBytes;

constexpr const char* kPassword = "mot-de-passe";

// A write through the engine, so that the catalogue's bytes differ from the
// copy's.
void ChangeCatalogue(const std::string& path, const std::string& address) {
  Database catalogue = Engine::OpenDatabase(path, {}, Engine::ConnectString(kPassword));
  catalogue.Execute("UPDATE Labos SET [Adresse Labo] = ?", {Value(address)});
  catalogue.Close();
}

// The names in the catalogue's folder that no finished copy should leave:
// temporary copies, records and journals.
std::vector<std::string> LeftOvers(const std::string& catalogue) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(catalogue).parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.find("partiel") != std::string::npos || name.ends_with("-journal") ||
        name.starts_with(".")) {
      names.push_back(name);
    }
  }
  return names;
}

std::set<std::string> FolderNames(const std::string& catalogue) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(catalogue).parent_path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A message as the recording front-end keeps it, on one line.
std::string OneLine(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
    text.replace(at, 1, "\\n");
  }
  return text;
}

// A table of zeros that makes the catalogue `bytes` larger.
void GrowCatalogue(const std::string& path, int bytes) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "CREATE TABLE Lest(x); INSERT INTO Lest VALUES (zeroblob(" + std::to_string(bytes) + "))";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(BackupTest, CopiesTheVeryBytesOfTheCatalogueBesideItWithProgress) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  const auto before = FactsOf(catalogue);
  RecordingUi ui;

  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, 3).made);

  EXPECT_EQ(BackupPath(catalogue, 34), catalogue + ".avant-34");
  EXPECT_TRUE(ReadBytes(catalogue + ".avant-34") == before.bytes);
  EXPECT_TRUE(FactsOf(catalogue) == before);
  EXPECT_EQ(LeftOvers(catalogue), std::vector<std::string>{});
  const std::vector<std::string> labels = ui.Lines({"label"});
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels.front(), "label Status1 = Copie de sauvegarde de la base de données");
  EXPECT_NE(std::find(labels.begin(), labels.end(), "label Status2 = 100 %"), labels.end());
  EXPECT_EQ(labels.back(), "label Status2 = ");
  EXPECT_TRUE(ui.Lines({"message", "beep"}).empty());
}

// Stands in for the person and dies, as a killed process, at the first
// progress the copy shows.
class KilledAtFirstProgressUi : public RecordingUi {
 public:
  void SetLabel(Label label, const std::string& text) override {
    RecordingUi::SetLabel(label, text);
    if (label == Label::kStatus2 && !text.empty()) raise(SIGKILL);
  }
};

// A copy killed part-way leaves the catalogue as it was and no copy listed;
// the next run clears what it left and makes a whole copy.
TEST(BackupTest, ACopyKilledPartWayLeavesTheCatalogueAndTheNextRunClearsItsRemains) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  const auto before = FactsOf(catalogue);

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    KilledAtFirstProgressUi ui;
    BackupCatalogue(ui, catalogue, kPassword, 34, 3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  EXPECT_TRUE(FactsOf(catalogue) == before);
  EXPECT_TRUE(ListBackupCopies(catalogue).empty());
  EXPECT_FALSE(fs::exists(BackupPath(catalogue, 34)));
  EXPECT_NE(LeftOvers(catalogue), std::vector<std::string>{});  // killed part-way indeed

  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, 3).made);
  EXPECT_EQ(LeftOvers(catalogue), std::vector<std::string>{});
  ASSERT_EQ(ListBackupCopies(catalogue).size(), 1u);
  EXPECT_TRUE(ReadBytes(BackupPath(catalogue, 34)) == before.bytes);
}

// Retries of a run that failed: the catalogue stays below the release, and
// each run adds a copy of it half-updated. The copy of before the first run
// stays, the others do not pile up, and each one deleted is named. The
// retries follow each other within a second: a name freed by a deletion is
// never taken again.
TEST(BackupTest, TheOriginalIsKeptThroughRetriesAndCopiesDoNotPileUp) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  const std::string original = ReadBytes(catalogue);
  std::vector<std::string> made;
  std::vector<std::string> deleted;
  RecordingUi ui;
  for (const char* address : {"", "un", "deux", "trois"}) {
    if (*address != '\0') ChangeCatalogue(catalogue, address);
    const BackupOutcome outcome = BackupCatalogue(ui, catalogue, kPassword, 34, 1);
    ASSERT_TRUE(outcome.made);
    EXPECT_TRUE(ReadBytes(outcome.copy_path) == ReadBytes(catalogue));
    made.push_back(outcome.copy_path);
    deleted.insert(deleted.end(), outcome.deleted.begin(), outcome.deleted.end());
  }
  EXPECT_EQ(std::set<std::string>(made.begin(), made.end()).size(), made.size());
  EXPECT_EQ(made[0], catalogue + ".avant-34");
  for (std::size_t i = 1; i < made.size(); ++i) {
    EXPECT_TRUE(made[i].starts_with(catalogue + ".copie-")) << made[i];
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{made[1], made[2]}));
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].path, made[3]);
  EXPECT_FALSE(copies[0].original);
  EXPECT_EQ(copies[1].path, made[0]);
  EXPECT_TRUE(copies[1].original);
  EXPECT_EQ(DefaultCopyChoice(copies), 1u);
  EXPECT_TRUE(ReadBytes(made[0]) == original);
  for (const std::string& gone : deleted) {
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(gone + ".info"));
  }
  const std::vector<std::string> labels = ui.Lines({"label"});
  for (const std::string& gone : deleted) {
    EXPECT_NE(std::find(labels.begin(), labels.end(),
                        "label Status1 = Copie de sauvegarde supprimée : " + gone),
              labels.end())
        << gone;
  }
}

// Runs in quick succession (no password to check, a small catalogue), each
// deleting the copy before its own: no name is taken twice, so that
// "Copie de sauvegarde supprimée : X" is never followed by a new X.
TEST(BackupTest, ANameFreedByADeletionIsNeverTakenAgain) {
  SampleInstallation sample({.scale = 0});
  const std::string catalogue = sample.CataloguePath();
  std::set<std::string> made;
  std::set<std::string> deleted;
  for (int run = 0; run < 12; ++run) {
    RecordingUi ui;
    const BackupOutcome outcome = BackupCatalogue(ui, catalogue, "", 34, 1);
    ASSERT_TRUE(outcome.made) << ::testing::PrintToString(ui.Transcript());
    deleted.insert(outcome.deleted.begin(), outcome.deleted.end());
    EXPECT_TRUE(made.insert(outcome.copy_path).second) << "taken again: " << outcome.copy_path;
    EXPECT_FALSE(deleted.contains(outcome.copy_path)) << outcome.copy_path;
  }
  EXPECT_EQ(deleted.size(), 10u);
  EXPECT_EQ(ListBackupCopies(catalogue).size(), 2u);
}

// Copies named to the second by earlier versions of the tool stay copies:
// listed in the order they were made, put back, and deleted in turn.
TEST(BackupTest, CopiesNamedToTheSecondByEarlierVersionsAreListedAndRotated) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  const BackupOutcome original = BackupCatalogue(ui, catalogue, kPassword, 34, 2);
  ASSERT_TRUE(original.made);
  ChangeCatalogue(catalogue, "plus tôt");
  const BackupOutcome earlier = BackupCatalogue(ui, catalogue, kPassword, 34, 2);
  ASSERT_TRUE(earlier.made);
  // As an earlier version named it, an hour ago, after the original.
  const std::string old_name = catalogue + ".copie-20261201-101010";
  fs::rename(earlier.copy_path, old_name);
  fs::rename(RecordPath(earlier.copy_path), RecordPath(old_name));
  for (const auto& [copy, age] : {std::pair{original.copy_path, 7200}, std::pair{old_name, 3600}}) {
    CopyRecord record = *ReadCopyRecord(copy);
    record.made -= age;
    WriteCopyRecord(copy, record);
  }

  std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].path, old_name);
  EXPECT_EQ(copies[1].path, original.copy_path);

  ChangeCatalogue(catalogue, "maintenant");
  const BackupOutcome now = BackupCatalogue(ui, catalogue, kPassword, 34, 3);
  ASSERT_TRUE(now.made);
  copies = ListBackupCopies(catalogue);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].path, now.copy_path);
  EXPECT_EQ(copies[1].path, old_name);
  EXPECT_EQ(copies[2].path, original.copy_path);

  ChangeCatalogue(catalogue, "ensuite");
  const BackupOutcome next = BackupCatalogue(ui, catalogue, kPassword, 34, 1);
  ASSERT_TRUE(next.made);
  EXPECT_EQ(next.deleted, (std::vector<std::string>{old_name, now.copy_path}));
  EXPECT_FALSE(fs::exists(RecordPath(old_name)));
}

// A catalogue of `length` bytes of name beside the sample's, for the names
// the file system holds (255 bytes here).
std::string LongNamedCatalogue(const SampleInstallation& sample, std::size_t length) {
  const std::string name = "K" + std::string(length - 5, 'a') + ".mdb";
  const std::string path = (fs::path(sample.CataloguePath()).parent_path() / name).string();
  fs::copy_file(sample.CataloguePath(), path);
  return path;
}

// The copy is written under a short name and renamed: a long catalogue name
// takes the copy whose name fits. One whose copy the file system cannot
// name is refused before anything is deleted or written, naming the record
// that could not be made and the longest catalogue name that would do.
TEST(BackupTest, ALongCatalogueNameIsCopiedWhereTheCopyNameFitsAndRefusedWhereNot) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  struct Case {
    std::size_t length;
    bool original_fits;  // "<catalogue>.avant-34.info" within 255 bytes
    bool dated_fits;     // "<catalogue>.copie-AAAAMMJJ-HHMMSS-mmm.info" within 255 bytes
  };
  for (const Case& c : {Case{224, true, true}, Case{225, true, false}, Case{240, true, false},
                        Case{241, true, false}, Case{242, false, false}}) {
    SCOPED_TRACE(c.length);
    const std::string catalogue = LongNamedCatalogue(sample, c.length);
    const auto before = FactsOf(catalogue);
    for (const bool first : {true, false}) {
      SCOPED_TRACE(first ? "the original" : "a dated copy");
      const bool fits = first ? c.original_fits : c.dated_fits;
      const std::set<std::string> folder_before = FolderNames(catalogue);
      RecordingUi ui;
      const BackupOutcome outcome = BackupCatalogue(ui, catalogue, kPassword, 34, 1);
      EXPECT_EQ(outcome.made, fits) << ::testing::PrintToString(ui.Transcript());
      EXPECT_TRUE(FactsOf(catalogue) == before);
      EXPECT_EQ(LeftOvers(catalogue), std::vector<std::string>{});
      if (fits) {
        EXPECT_EQ(outcome.copy_path.substr(0, catalogue.size() + 7),
                  catalogue + (first ? ".avant-" : ".copie-"));
        EXPECT_TRUE(ReadBytes(outcome.copy_path) == before.bytes);
        EXPECT_TRUE(ReadCopyRecord(outcome.copy_path).has_value());
        EXPECT_EQ(ListBackupCopies(catalogue).front().path, outcome.copy_path);
        continue;
      }
      EXPECT_EQ(FolderNames(catalogue), folder_before);
      // The copy's name as the message gives it, then the whole message.
      const std::size_t from = outcome.failure.find(" dans ") + 6;
      const std::string copy = outcome.failure.substr(from, outcome.failure.find(".\nSa fiche") - from);
      EXPECT_EQ(copy.size(), catalogue.size() + (first ? 9 : 26)) << copy;
      EXPECT_EQ(copy.substr(0, catalogue.size() + 7), catalogue + (first ? ".avant-" : ".copie-"));
      const std::size_t added = first ? 14 : 31;
      EXPECT_EQ(outcome.failure,
                "Impossible de faire la copie de sauvegarde de " + catalogue + " dans " + copy +
                    ".\nSa fiche " + copy + ".info ne peut pas être créée : le nom du fichier "
                    "est trop long (" + std::to_string(c.length + added) +
                    " octets, 255 au plus dans ce dossier).\nDonnez à la base de données un nom "
                    "de " + std::to_string(255 - added) +
                    " octets au plus (clé DataBase de Kalimo.ini).\nLa base de données n'a pas "
                    "été modifiée.");
      EXPECT_EQ(ui.Transcript(),
                (std::vector<std::string>{"beep", "message [*] " + OneLine(outcome.failure)}));
      // A catalogue whose original cannot be made has no copy to follow it.
      if (first) break;
    }
  }
}

TEST(BackupTest, ACatalogueAlreadyAtTheReleaseIsCopiedUnderADatedName) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, 3).made);
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), kPassword));
  ASSERT_TRUE(RunDataUpdate({ui, sample.CataloguePath(), sample.ReleasePath(), kPassword}));

  const BackupOutcome second = BackupCatalogue(ui, catalogue, kPassword, 34, 3);
  ASSERT_TRUE(second.made);
  EXPECT_TRUE(second.copy_path.starts_with(catalogue + ".copie-")) << second.copy_path;
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].path, second.copy_path);
  EXPECT_EQ(copies[0].last_update, 34);
  EXPECT_FALSE(copies[0].original);
  EXPECT_EQ(copies[1].path, catalogue + ".avant-34");
  EXPECT_TRUE(copies[1].original);
}

TEST(BackupTest, TheRecordTellsWhatTheCopyIs) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  const std::time_t start = std::time(nullptr);
  const BackupOutcome outcome = BackupCatalogue(ui, catalogue, kPassword, 34, 3);
  ASSERT_TRUE(outcome.made);
  const std::optional<CopyRecord> record = ReadCopyRecord(outcome.copy_path);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->source, fs::canonical(catalogue).string());
  EXPECT_EQ(record->release, std::nullopt);
  EXPECT_EQ(record->size, fs::file_size(catalogue));
  EXPECT_EQ(record->checksum, DatabaseChecksum(catalogue));
  EXPECT_EQ(record->checksum.size(), 64u);
  EXPECT_GE(record->made, start);
  EXPECT_EQ(record->program_version, KALIMO_VERSION);
  EXPECT_TRUE(record->original);
}

TEST(BackupTest, FullDiskMeansNoCopyAndAnUntouchedCatalogue) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::uintmax_t size = fs::file_size(sample.CataloguePath());
  // Room for the catalogue, not for its copy.
  SmallDisk disk(size + 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string catalogue = disk.File("Kalimo.mdb");
  fs::copy_file(sample.CataloguePath(), catalogue);
  const auto before = FactsOf(catalogue);
  RecordingUi ui;

  EXPECT_FALSE(BackupCatalogue(ui, catalogue, kPassword, 34, 3).made);

  const std::vector<std::string> shown = ui.Lines({"message", "beep"});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "beep");
  EXPECT_TRUE(shown[1].starts_with("message [*] Impossible de faire la copie de sauvegarde de " +
                                   catalogue + " dans " + catalogue +
                                   ".avant-34.\\nIl n'y a pas assez de place sur le disque : il faut "))
      << shown[1];
  EXPECT_TRUE(FactsOf(catalogue) == before);
  EXPECT_FALSE(fs::exists(catalogue + ".avant-34"));
  EXPECT_EQ(LeftOvers(catalogue), std::vector<std::string>{});
}

// A disk that holds the catalogue, its original copy and one later copy:
// the later copy goes to make room, never the original. With less room
// still, the run stops and nothing is deleted.
TEST(BackupTest, ASmallDiskChoosesWhatGoesAndNeverTheOriginal) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::uintmax_t size = fs::file_size(sample.CataloguePath());
  for (const bool room_enough : {true, false}) {
    SCOPED_TRACE(room_enough ? "room once a copy goes" : "no room even then");
    SmallDisk disk(3 * size + kBackupMargin + (room_enough ? size / 2 : 0) + 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string catalogue = disk.File("Kalimo.mdb");
    fs::copy_file(sample.CataloguePath(), catalogue);
    RecordingUi setup;
    const BackupOutcome original = BackupCatalogue(setup, catalogue, kPassword, 34, 5);
    ASSERT_TRUE(original.made);
    ChangeCatalogue(catalogue, "plus tard");
    const BackupOutcome later = BackupCatalogue(setup, catalogue, kPassword, 34, 5);
    ASSERT_TRUE(later.made) << ::testing::PrintToString(setup.Transcript());
    ChangeCatalogue(catalogue, "actuelle");
    if (!room_enough) GrowCatalogue(catalogue, 200 * 1024);
    const auto before = FactsOf(catalogue);
    RecordingUi ui;

    const BackupOutcome outcome = BackupCatalogue(ui, catalogue, kPassword, 34, 5);

    EXPECT_EQ(outcome.made, room_enough) << ::testing::PrintToString(ui.Transcript());
    EXPECT_TRUE(ReadBytes(original.copy_path).size() == size);
    EXPECT_TRUE(FactsOf(catalogue) == before);
    if (room_enough) {
      EXPECT_EQ(outcome.deleted, std::vector<std::string>{later.copy_path});
      EXPECT_FALSE(fs::exists(later.copy_path));
      EXPECT_TRUE(ReadBytes(outcome.copy_path) == before.bytes);
    } else {
      EXPECT_TRUE(outcome.deleted.empty());
      EXPECT_TRUE(fs::exists(later.copy_path));
      const std::vector<std::string> shown = ui.Lines({"message"});
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].find("Il n'y a pas assez de place sur le disque"), std::string::npos);
      EXPECT_NE(shown[0].find("La copie " + original.copy_path + " est gardée"), std::string::npos)
          << shown[0];
      EXPECT_NE(shown[0].find("Aucune copie n'a été supprimée."), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kalimo
