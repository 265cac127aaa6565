/*
 * Exercises LastUpdateOf, which reads a catalogue's last release number, and StandingText, which
 * words that number in French beside the release to be applied. The first test takes one file
 * through its states in order: before the schema upgrade and just after it no number comes back,
 * then each stored number does. The second test needs no database, since the path it passes is
 * expected back only as text.
 */
#include "safeguard/CatalogueStanding.h"

#include <gtest/gtest.h>

#include "FileFacts.h"
#include "SampleInstallationFixture.h"
#include "catalogue/Engine.h"
#include "schema/SchemaUpgrade.h"
#include "RecordingUi.h"

namespace kalimo {
namespace {

using testing::FactsOf;
using testing::SampleInstallation;

TEST(CatalogueStandingTest, ReadsTheLastReleaseWithoutTouchingTheFile) {
  SampleInstallation sample;
  const std::string path = sample.CataloguePath();
  // Release 33 has no LastUpdate field yet.
  EXPECT_EQ(LastUpdateOf(path, ""), std::nullopt);

  RecordingUi ui;
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), ""));
  EXPECT_EQ(LastUpdateOf(path, ""), std::nullopt);  // the new field holds 0
  for (int release : {33, 34}) {
    {
      // The inner scope and the explicit Close end the writing connection before the facts are
      // taken, so the comparison covers only what LastUpdateOf does.
      Database catalogue = Engine::OpenDatabase(path, {}, "");
      catalogue.Execute("UPDATE Systeme SET LastUpdate = ?", {Value(release)});
      catalogue.Close();
    }
    const auto before = FactsOf(path);
    EXPECT_EQ(LastUpdateOf(path, ""), release);
    EXPECT_TRUE(FactsOf(path) == before);
  }
}

TEST(CatalogueStandingTest, TellsBothReleasesAndARunToComplete) {
  EXPECT_EQ(StandingText("/srv/Kalimo.mdb", std::nullopt, 34),
            "Base de données : /srv/Kalimo.mdb\n"
            "Mise à jour actuelle : aucune\n"
            "Mise à jour apportée : N° 34\n");
  EXPECT_EQ(StandingText("/srv/Kalimo.mdb", 33, 34),
            "Base de données : /srv/Kalimo.mdb\n"
            "Mise à jour actuelle : N° 33\n"
            "Mise à jour apportée : N° 34\n");
  EXPECT_EQ(StandingText("/srv/Kalimo.mdb", 34, 34),
            "Base de données : /srv/Kalimo.mdb\n"
            "Mise à jour actuelle : N° 34\n"
            "Mise à jour apportée : N° 34\n"
            "La base de données est déjà à la mise à jour N° 34 : la mise à jour est refaite, "
            "elle complète une mise à jour interrompue.\n");
}

}  // namespace
}  // namespace kalimo
