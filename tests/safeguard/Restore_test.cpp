// Putting back the copy made before a run gives the very file of before.
#include "safeguard/Restore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FileFacts.h"
#include "SampleInstallationFixture.h"
#include "catalogue/EngineError.h"
#include "dataupdate/DataUpdate.h"
#include "safeguard/Backup.h"
#include "schema/SchemaUpgrade.h"
#include "ui/RecordingUi.h"

namespace kalimo {
namespace {

using testing::ReadBytes;
using testing::SampleInstallation;
using testing::WriteBytes;

constexpr const char* kPassword = "mot-de-passe";

TEST(RestoreTest, BackupRunAndRestoreGiveTheCatalogueOfBefore) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  const std::string before = ReadBytes(catalogue);
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34));
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.IniPath(), kPassword));
  ASSERT_TRUE(RunDataUpdate({ui, sample.IniPath(), sample.ReleasePath(), kPassword}));
  ASSERT_FALSE(ReadBytes(catalogue) == before);
  // A journal left by a killed run must not be played over the copy.
  WriteBytes(catalogue + "-journal", std::string(4096, 'x'));

  const std::optional<BackupCopy> copy = FindBackupCopy(catalogue, kPassword, 34);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->path, catalogue + ".avant-34");
  EXPECT_EQ(copy->last_update, std::nullopt);  // release 33 has no LastUpdate field
  EXPECT_GT(copy->made, 0);
  PutBackCopy(*copy, catalogue);

  EXPECT_TRUE(ReadBytes(catalogue) == before);
  EXPECT_FALSE(std::filesystem::exists(catalogue + "-journal"));
}

TEST(RestoreTest, NoCopyIsNothingAndADamagedCopyIsRefused) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  EXPECT_FALSE(FindBackupCopy(catalogue, kPassword, 34).has_value());

  WriteBytes(catalogue + ".avant-34", ReadBytes(catalogue).substr(0, 5000));
  EXPECT_THROW(FindBackupCopy(catalogue, kPassword, 34), EngineError);
}

TEST(RestoreTest, CopyDateIsWrittenTheFrenchWay) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(CopyDateText(1797488102), "17/12/2026 à 06:15:02");
}

}  // namespace
}  // namespace kalimo
