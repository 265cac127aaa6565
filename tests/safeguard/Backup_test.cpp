// The copy made before the first write: the very bytes of the catalogue,
// older copies moved up, and no copy (and no run) when the disk is full.
#include "safeguard/Backup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FileFacts.h"
#include "SampleInstallationFixture.h"
#include "SmallDisk.h"
#include "catalogue/Engine.h"
#include "ui/RecordingUi.h"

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

TEST(BackupTest, CopiesTheVeryBytesOfTheCatalogueBesideItWithProgress) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  const auto before = FactsOf(catalogue);
  RecordingUi ui;

  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34));

  EXPECT_EQ(BackupPath(catalogue, 34), catalogue + ".avant-34");
  EXPECT_TRUE(ReadBytes(catalogue + ".avant-34") == before.bytes);
  EXPECT_TRUE(FactsOf(catalogue) == before);
  EXPECT_FALSE(fs::exists(catalogue + ".avant-34.partiel"));
  const std::vector<std::string> labels = ui.Lines({"label"});
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels.front(), "label Status1 = Copie de sauvegarde de la base de données");
  EXPECT_NE(std::find(labels.begin(), labels.end(), "label Status2 = 100 %"), labels.end());
  EXPECT_EQ(labels.back(), "label Status2 = ");
  EXPECT_TRUE(ui.Lines({"message", "beep"}).empty());
}

TEST(BackupTest, OlderCopiesMoveUpOneNumber) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  std::vector<std::string> states;
  for (const char* address : {"un", "deux", "trois"}) {
    ChangeCatalogue(catalogue, address);
    states.push_back(ReadBytes(catalogue));
    RecordingUi ui;
    ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34));
  }
  EXPECT_TRUE(ReadBytes(catalogue + ".avant-34") == states[2]);
  EXPECT_TRUE(ReadBytes(catalogue + ".avant-34.1") == states[1]);
  EXPECT_TRUE(ReadBytes(catalogue + ".avant-34.2") == states[0]);
  EXPECT_FALSE(fs::exists(catalogue + ".avant-34.3"));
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

  EXPECT_FALSE(BackupCatalogue(ui, catalogue, kPassword, 34));

  const std::vector<std::string> shown = ui.Lines({"message", "beep"});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "beep");
  EXPECT_TRUE(shown[1].starts_with("message [*] Impossible de faire la copie de sauvegarde de " +
                                   catalogue + " dans " + catalogue +
                                   ".avant-34.\\nIl n'y a pas assez de place sur le disque : il faut "))
      << shown[1];
  EXPECT_TRUE(FactsOf(catalogue) == before);
  EXPECT_FALSE(fs::exists(catalogue + ".avant-34"));
  EXPECT_FALSE(fs::exists(catalogue + ".avant-34.partiel"));
}

TEST(BackupTest, OldestCopiesGoWhileTheDiskLacksRoom) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::uintmax_t size = fs::file_size(sample.CataloguePath());
  // The catalogue and two older copies fill it; one older copy must go.
  SmallDisk disk(3 * size + kBackupMargin + kBackupMargin / 2);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string catalogue = disk.File("Kalimo.mdb");
  fs::copy_file(sample.CataloguePath(), catalogue);
  WriteBytes(catalogue + ".avant-34", ReadBytes(catalogue));
  ChangeCatalogue(catalogue, "plus ancienne");
  fs::rename(catalogue + ".avant-34", catalogue + ".avant-34.1");
  WriteBytes(catalogue + ".avant-34", ReadBytes(catalogue));
  const std::string newer = ReadBytes(catalogue + ".avant-34");
  ChangeCatalogue(catalogue, "actuelle");
  RecordingUi ui;

  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34)) << ::testing::PrintToString(ui.Transcript());

  EXPECT_TRUE(ReadBytes(catalogue + ".avant-34") == ReadBytes(catalogue));
  EXPECT_TRUE(ReadBytes(catalogue + ".avant-34.1") == newer);
  EXPECT_FALSE(fs::exists(catalogue + ".avant-34.2"));
}

}  // namespace
}  // namespace kalimo
