// A whole update of the sample installation: the schema upgrade, then the data
// update, which carries every table of the release and stamps release 34.
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "SampleInstallationFixture.h"
#include "TableDump.h"
#include "catalogue/Engine.h"
#include "dataupdate/DataUpdate.h"
#include "sample/SampleContent.h"
#include "schema/SchemaUpgrade.h"
#include "RecordingUi.h"

namespace kalimo::testing {
namespace {

std::set<std::string> Lines(const std::string& dump) {
  std::set<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

TEST(SampleRun, MergesEveryTableOfTheReleaseAndStampsTheRelease) {
  SampleInstallation sample;
  RecordingUi ui;
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), ""));
  ASSERT_TRUE(RunDataUpdate({ui, sample.CataloguePath(), sample.ReleasePath(), ""}));
  EXPECT_TRUE(ui.Lines({"message", "beep"}).empty());

  Database catalogue = Engine::OpenDatabase(sample.CataloguePath(), {}, "; pwd=");
  Database release = Engine::OpenDatabase(sample.ReleasePath(), {}, "; pwd=");
  struct Keys {
    const char* table;
    const char* columns;
    const char* carried;  // the release rows the update carries
  };
  const Keys merged[] = {
      {"Labos", "[Nom Labo]", "[Nom Labo] IS NOT NULL"},
      {"Root", "IndexRoot", "IndexRoot IS NOT NULL"},
      {"Remedes", "[Index Remede], [Nom Remede], [Nom Labo]",
       "[Index Remede] <> 0 AND [Index Remede] NOT IN (SELECT [Index Remede] FROM RemedesSupprimer)"},
      {"Symptomes", "[Index Symptome], [Nom Symptome], [Index SousGroupeSymp]",
       "[Index Symptome] <> 0"},
      {"Localisations", "[Index Loc], [Nom Loc]", "[Index Loc] <> 0"},
      {"[Liens Remede-Symptome]", "[Index Remede], [Index Symptome]",
       "[Index Remede] <> 0 AND [Index Symptome] <> 0"},
      {"[Liens Symp-Loc]", "[Index Loc], [Index Symptome]",
       "[Index Loc] <> 0 AND [Index Symptome] <> 0"},
      {"[Liens Rem-Loc]", "[Index Loc], [Index Remede]", "[Index Loc] <> 0 AND [Index Remede] <> 0"},
      {"PointsAcu", "[Index Remede], IndexImageAcu, Abcisse, Ordonnee, Rayon, Couleur",
       "IndexImageAcu IS NOT NULL"},
      {"PHOTOS", "PictureIndex, PictureName, Extension, Picture", "PictureIndex IS NOT NULL"},
      {"ProfilNutri", "[Index], NomProfil", "[Index] IS NOT NULL"},
  };
  for (const Keys& keys : merged) {
    SCOPED_TRACE(keys.table);
    const std::string select = std::string("SELECT ") + keys.columns + " FROM " + keys.table;
    const std::set<std::string> wanted =
        Lines(DumpTable(release, select + " WHERE " + keys.carried + " ORDER BY 1"));
    const std::set<std::string> held = Lines(DumpTable(catalogue, select + " ORDER BY 1"));
    EXPECT_FALSE(wanted.empty());
    for (const std::string& row : wanted) EXPECT_TRUE(held.count(row)) << row;
  }
  EXPECT_EQ(DumpTable(catalogue, "SELECT [Index Remede] FROM Remedes WHERE [Index Remede] IN (" +
                                     std::to_string(sample::keys::kRemedeWithdrawnCatalogueOnly) +
                                     ", " +
                                     std::to_string(sample::keys::kRemedeWithdrawnAndCarried) + ")"),
            "");
  EXPECT_EQ(DumpTable(catalogue, "SELECT LastRemede, LastUpdate FROM Systeme"),
            std::to_string(sample::LastRemede(0)) + " | 34\n");
}

}  // namespace
}  // namespace kalimo::testing
