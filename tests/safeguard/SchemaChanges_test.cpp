/*
 * Upgrades a sample release-33 catalogue in place and checks the French lines describing the
 * difference, which is why the first outline has to be read before the upgrade runs.
 */
#include "safeguard/SchemaChanges.h"

#include <gtest/gtest.h>

#include "SampleInstallationFixture.h"
#include "schema/SchemaUpgrade.h"
#include "RecordingUi.h"

namespace kalimo {
namespace {

TEST(SchemaChangesTest, TellsWhatTheUpgradeOfARelease33CatalogueAdds) {
  testing::SampleInstallation sample;
  const SchemaOutline before = ReadSchemaOutline(sample.CataloguePath(), "");
  ASSERT_FALSE(before.fields_by_table.empty());
  RecordingUi ui;
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), ""));
  const SchemaOutline after = ReadSchemaOutline(sample.CataloguePath(), "");

  // The order of the lines counts: fields and tables come together by table name, then the
  // indexes. ProfilNutri is new as a whole, so it gives one line and its fields are not listed.
  EXPECT_EQ(DescribeSchemaChanges(before, after),
            (std::vector<std::string>{
                "Champ ajouté : Groupe de remedes.IndexParent",
                "Champ ajouté : GroupeLocalisations.IndexParent",
                "Table ajoutée : ProfilNutri",
                "Champ ajouté : Sous-groupe de symptomes.IndexParent",
                "Champ ajouté : Systeme.LastRemede",
                "Champ ajouté : Systeme.LastUpdate",
                "Index ajouté : IndexGL_IndexParent",
                "Index ajouté : IndexGR_IndexParent",
                "Index ajouté : IndexSGS_IndexParent",
            }));
  // A second upgrade changes nothing.
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), ""));
  EXPECT_TRUE(DescribeSchemaChanges(after, ReadSchemaOutline(sample.CataloguePath(), "")).empty());
}

}  // namespace
}  // namespace kalimo
