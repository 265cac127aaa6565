// The copies belong to their folder: found whatever path their record names,
// shown with what their record says or why it cannot be read, and the
// original the earliest copy taken before the first run toward the release.
#include "safeguard/BackupCopies.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FileFacts.h"
#include "RecordingUi.h"
#include "SampleInstallationFixture.h"
#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "safeguard/Backup.h"
#include "safeguard/CopyRecord.h"
#include "safeguard/Restore.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::SampleInstallation;
using testing::WriteBytes;

constexpr const char* kPassword = "mot-de-passe";
// Passed as the last argument of each BackupCatalogue call. No test here takes more than two
// copies, so the limit of 3 deletes none of them and the expected list sizes depend on the calls
// alone.
constexpr int kKept = 3;

// The UPDATE has no WHERE clause, so it changes every row of Labos. This makes the catalogue
// differ from a copy taken before it, so that a restore which did nothing would show in the
// checksums. The catalogue is closed before the caller moves, copies or reads the file.
void ChangeCatalogue(const std::string& path, const std::string& address) {
  Database catalogue = Engine::OpenDatabase(path, {}, Engine::ConnectString(kPassword));
  catalogue.Execute("UPDATE Labos SET [Adresse Labo] = ?", {Value(address)});
  catalogue.Close();
}

// How the installation got where it is before the restore.
enum class Move { kFolderRenamed, kFolderMovedElsewhere, kCatalogueMovedLeavingASymlink };

// Moves the installation's folder (or only its catalogue, leaving a symlink);
// returns the catalogue's path to use from then on.
std::string MoveInstallation(const SampleInstallation& sample, Move move) {
  // Both parts are taken before anything moves, since the sample goes on giving the path it
  // started with.
  const fs::path host = fs::path(sample.CataloguePath()).parent_path();
  const std::string name = fs::path(sample.CataloguePath()).filename().string();
  switch (move) {
    case Move::kFolderRenamed:
      // The copies and their records sit beside the catalogue, so they travel with the folder and
      // only the path to them changes.
      fs::rename(host, host.parent_path() / "Kalimo renommé");
      return (host.parent_path() / "Kalimo renommé" / name).string();
    case Move::kFolderMovedElsewhere:
      // The rename needs its target's parent to exist, so "x" is created, but not "host", which
      // the rename itself brings.
      fs::create_directories(sample.Root() / "nouveau-disque" / "x");
      fs::rename(host, sample.Root() / "nouveau-disque" / "x" / "host");
      return (sample.Root() / "nouveau-disque" / "x" / "host" / name).string();
    case Move::kCatalogueMovedLeavingASymlink:
      fs::create_directories(sample.Root() / "ailleurs");
      // The file goes first: a symlink cannot be created while something still holds that name.
      // The copies stay behind in the old folder, beside the symlink.
      fs::rename(sample.CataloguePath(), sample.Root() / "ailleurs" / name);
      fs::create_symlink(sample.Root() / "ailleurs" / name, sample.CataloguePath());
      // The path is the same string as before the move, but it now resolves to a file in another
      // folder.
      return sample.CataloguePath();
  }
  // Each enumerator returns above; this gives the function a value on the path after the switch.
  return {};
}

// Takes a copy, changes the catalogue, moves the installation, then lists and restores from the
// new place. Each kind of move starts from a fresh installation, because the previous one no
// longer stands where its sample says.
TEST(BackupCopiesTest, AMovedInstallationFindsItsCopiesAndPutsBackTheOriginal) {
  for (const Move move :
       {Move::kFolderRenamed, Move::kFolderMovedElsewhere, Move::kCatalogueMovedLeavingASymlink}) {
    SCOPED_TRACE(static_cast<int>(move));
    SampleInstallation sample({.scale = 0, .password = kPassword});
    RecordingUi ui;
    const std::string before = ReadBytes(sample.CataloguePath());
    ASSERT_TRUE(BackupCatalogue(ui, sample.CataloguePath(), kPassword, 34, kKept).made);
    // Resolved before the move, as the record was. Afterwards the same call would give the new
    // place, even in the symlink case where the catalogue's path is unchanged.
    const std::string recorded = SourcePath(sample.CataloguePath());
    ChangeCatalogue(sample.CataloguePath(), "après la copie");
    const std::string catalogue = MoveInstallation(sample, move);

    const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].original);
    ASSERT_TRUE(copies[0].made_elsewhere.has_value());
    EXPECT_EQ(*copies[0].made_elsewhere, recorded);
    EXPECT_EQ(CopyNote(copies[0]), "faite quand la base était à " + recorded);
    Database source = OpenCopyToPutBack(copies[0], catalogue, sample.ReleasePath(), kPassword);
    ASSERT_TRUE(PutBackCopy(source, catalogue, kPassword, {}));
    source.Close();
    // The checksum ties the restored catalogue to the copy, and the size below ties it to the file
    // as it was before any change.
    EXPECT_EQ(DatabaseChecksum(SourcePath(catalogue)), DatabaseChecksum(copies[0].path));
    EXPECT_EQ(ReadBytes(SourcePath(catalogue)).size(), before.size());
  }
}

// A run that failed after its copy, the installation moved, then a retry: the
// retry's copy of the half-updated catalogue is never taken for the original.
TEST(BackupCopiesTest, ARetryAfterAMoveNeverTakesTheHalfUpdatedCatalogueForTheOriginal) {
  for (const Move move :
       {Move::kFolderRenamed, Move::kFolderMovedElsewhere, Move::kCatalogueMovedLeavingASymlink}) {
    SCOPED_TRACE(static_cast<int>(move));
    SampleInstallation sample({.scale = 0, .password = kPassword});
    RecordingUi ui;
    const BackupOutcome first = BackupCatalogue(ui, sample.CataloguePath(), kPassword, 34, kKept);
    ASSERT_TRUE(first.made);
    // Taken while the copy is fresh and kept as a value, so the last check does not depend on what
    // later steps do to the copy's file.
    const std::string original_checksum = DatabaseChecksum(first.copy_path);
    ChangeCatalogue(sample.CataloguePath(), "à moitié mise à jour");
    const std::string catalogue = MoveInstallation(sample, move);
    const BackupOutcome retry = BackupCatalogue(ui, catalogue, kPassword, 34, kKept);
    ASSERT_TRUE(retry.made);
    EXPECT_FALSE(ReadCopyRecord(retry.copy_path)->original);

    const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
    ASSERT_EQ(copies.size(), 2u);
    const BackupCopy& chosen = copies[DefaultCopyChoice(copies)];
    EXPECT_TRUE(chosen.original);
    // Only the file names are compared: when the folder has moved, first.copy_path still names the
    // old one.
    EXPECT_EQ(fs::path(chosen.path).filename(), fs::path(first.copy_path).filename());
    Database source = OpenCopyToPutBack(chosen, catalogue, sample.ReleasePath(), kPassword);
    ASSERT_TRUE(PutBackCopy(source, catalogue, kPassword, {}));
    source.Close();
    EXPECT_EQ(DatabaseChecksum(SourcePath(catalogue)), original_checksum);
  }
}

// Two copies whose records both say "original" (an earlier version's retry):
// only the earlier is labelled so, and it is the default.
TEST(BackupCopiesTest, ALaterCopyIsNeverLabelledTheOriginalWhileAnEarlierOneIsThere) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  const BackupOutcome first = BackupCatalogue(ui, catalogue, kPassword, 34, kKept);
  ChangeCatalogue(catalogue, "plus tard");
  const BackupOutcome later = BackupCatalogue(ui, catalogue, kPassword, 34, kKept);
  ASSERT_TRUE(first.made && later.made);
  // Both records are rewritten through the record's own functions, so they stay readable and only
  // the claim and the date differ from what the runs wrote.
  CopyRecord forged = *ReadCopyRecord(later.copy_path);
  forged.original = true;
  WriteCopyRecord(later.copy_path, forged);
  CopyRecord earlier = *ReadCopyRecord(first.copy_path);
  // The date counts in seconds and two quick runs can share one, so the first copy is put back a
  // minute to make the order certain.
  earlier.made -= 60;
  WriteCopyRecord(first.copy_path, earlier);

  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
  ASSERT_EQ(copies.size(), 2u);
  // The list runs from newest to oldest: the later copy is at 0, without the label its record
  // claims, and the earlier at 1, which is the default.
  EXPECT_EQ(copies[0].path, later.copy_path);
  EXPECT_FALSE(copies[0].original);
  EXPECT_TRUE(copies[1].original);
  EXPECT_EQ(DefaultCopyChoice(copies), 1u);
}

// Each kind of unreadable record: the copy is listed with the cause, and an
// original stays the default, refused with its cause rather than replaced.
TEST(BackupCopiesTest, AnUnreadableRecordIsNamedWithItsCauseAndNeverHidesItsCopy) {
  const struct Case {
    const char* what;
    // Receives the path of the record, not of the copy, and damages it in place; `cause` is a
    // fragment to be found in the reported problem.
    std::function<void(const std::string& record)> spoil;
    const char* cause;
  } cases[] = {
      {"missing", [](const std::string& record) { fs::remove(record); }, "elle manque"},
      {"over 64 KB",
       [](const std::string& record) {
         // Trailing spaces leave the JSON well formed, so size is the only fault. The expected
         // cause stops at the first digit because the record's own length is added to the 71680
         // spaces.
         WriteBytes(record, ReadBytes(record) + std::string(70 * 1024, ' '));
       },
       "elle fait 7"},
      {"a field of another type",
       [](const std::string& record) {
         std::string text = ReadBytes(record);
         const std::size_t at = text.find("\"size\": ");
         // The searched text is 8 characters long, so at + 8 is the first digit. The closing quote
         // goes before the next comma: `"size": 4096,` becomes `"size": "4096",`.
         text.insert(at + 8, "\"");
         text.insert(text.find(',', at), "\"");
         WriteBytes(record, text);
       },
       "le champ « size » n'est pas du bon type"},
      {"a field missing",
       [](const std::string& record) {
         std::string text = ReadBytes(record);
         // Replaces the 10 characters of the quoted key and leaves its value, so the JSON still
         // parses and just the field is absent.
         text.replace(text.find("\"checksum\""), 10, "\"somme\"");
         WriteBytes(record, text);
       },
       "le champ « checksum » manque"},
      {"not JSON", [](const std::string& record) { WriteBytes(record, "{ pas une fiche"); },
       "JSON illisible"},
      {"a forged date",
       [](const std::string& record) {
         std::string text = ReadBytes(record);
         const std::size_t at = text.find("\"made\": ") + 8;
         // Replaces what lies between the key and the next comma with another whole number, so the
         // type is right and the value alone is refused.
         text.replace(at, text.find(',', at) - at, "6857006203000");
         WriteBytes(record, text);
       },
       "sa date (6857006203000) ne peut pas être celle d'une copie"},
      {"a folder", [](const std::string& record) {
         // The file must go first, since a directory cannot be created over it.
         fs::remove(record);
         fs::create_directory(record);
       },
       "ce n'est pas un fichier ordinaire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SampleInstallation sample({.scale = 0, .password = kPassword});
    const std::string catalogue = sample.CataloguePath();
    RecordingUi ui;
    const BackupOutcome original = BackupCatalogue(ui, catalogue, kPassword, 34, kKept);
    ChangeCatalogue(catalogue, "après");
    const BackupOutcome later = BackupCatalogue(ui, catalogue, kPassword, 34, kKept);
    ASSERT_TRUE(original.made && later.made);
    // The original's record is damaged while the later copy keeps a good one, so a readable
    // alternative exists that the default could wrongly fall back on.
    c.spoil(RecordPath(original.copy_path));

    const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
    ASSERT_EQ(copies.size(), 2u);
    const BackupCopy& chosen = copies[DefaultCopyChoice(copies)];
    EXPECT_EQ(chosen.path, original.copy_path);
    // With the record missing or not JSON, this label cannot have come from it.
    EXPECT_TRUE(chosen.original);
    ASSERT_TRUE(chosen.record_problem.has_value());
    EXPECT_NE(chosen.record_problem->find(c.cause), std::string::npos) << *chosen.record_problem;
    EXPECT_EQ(CopyNote(chosen), "fiche illisible : " + *chosen.record_problem);
    const std::string before = ReadBytes(catalogue);
    // Caught by hand rather than with a throw assertion, because the message must also carry the
    // cause shown in the list.
    try {
      OpenCopyToPutBack(chosen, catalogue, sample.ReleasePath(), kPassword);
      ADD_FAILURE() << "not refused";
    } catch (const CopyRefused& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(*chosen.record_problem), std::string::npos)
          << refusal.what();
    }
    // The refusal must come before any write. Comparing inside EXPECT_TRUE keeps a failure from
    // printing two whole databases.
    EXPECT_TRUE(ReadBytes(catalogue) == before);
  }
}

// A record left without its copy (a run killed between the two renames) is
// removed by the next run, as partial copies are.
TEST(BackupCopiesTest, ARecordLeftWithoutItsCopyIsRemovedByTheNextRun) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  const BackupOutcome first = BackupCatalogue(ui, catalogue, kPassword, 34, kKept);
  ASSERT_TRUE(first.made);
  // A dated copy name at which no file exists; a valid record is placed beside it, so its missing
  // copy is all that condemns it.
  const std::string lone = catalogue + ".copie-20261218-010203-004";
  fs::copy_file(RecordPath(first.copy_path), RecordPath(lone));
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  EXPECT_FALSE(fs::exists(RecordPath(lone)));
  // The cleaning must spare a record whose copy is still there.
  EXPECT_TRUE(fs::exists(RecordPath(first.copy_path)));
}

}  // namespace
}  // namespace kalimo
