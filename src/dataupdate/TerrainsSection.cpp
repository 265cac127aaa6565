// Section 5: the terrains, each preceded by its group when the catalogue lacks
// it. Either opening failing sends the run to the closing sections.
//
// A terrain whose group is in neither database (or names none) is still
// merged, without a group: no group is invented, and a release defect in one
// group does not stop the whole update. A catalogue that requires the group
// rejects the terrain, which the step-tolerant write then drops.
#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

constexpr const char* kGroupFields[] = {"Index GroupeLoc", "Nom GroupeLoc", "IndexRoot",
                                        "IndexParent"};

Prerequisite AddGroupOfTerrain(DataUpdateRun& run, const Recordset& terrain, TableCounts& groups) {
  const Value group = terrain.Field("Index GroupeLoc");
  if (group.IsNull()) return Prerequisite::kWriteRow;
  constexpr const char* kGroupByIndex =
      "SELECT [Index GroupeLoc], [Nom GroupeLoc], IndexRoot, IndexParent "
      "From [GroupeLocalisations] WHERE ([Index GroupeLoc]=?);";
  const std::vector<Value> key = {NumberValue(group)};
  Recordset catalogue_group = run.catalogue.OpenRecordset(kGroupByIndex, RecordsetType::kDynaset, key);
  if (catalogue_group.Eof()) {
    Recordset release_group = run.release.OpenRecordset(kGroupByIndex, RecordsetType::kSnapshot, key);
    if (!release_group.Eof()) {
      ++groups.read;
      catalogue_group.AddNew();
      for (const char* field : kGroupFields) {
        SetFieldOf(run, catalogue_group, tables::kGroupeLocalisations, key.front(), field,
                   release_group.Field(field));
      }
      catalogue_group.Update();
      groups.Count(RowOutcome::kAdded);
    }
    release_group.Close();
  }
  catalogue_group.Close();
  return Prerequisite::kWriteRow;
}

}  // namespace

SectionEnd RunTerrainsSection(DataUpdateRun& run) {
  MergeStep step;
  step.table = tables::kLocalisations;
  step.source_sql = std::string("SELECT * ") + "From Localisations WHERE [Index Loc]<>0 ;";
  step.target_sql = step.source_sql;
  step.count = CountQuery{"SELECT Count([Index Loc]) AS [CompteDeIndex Loc] FROM Localisations;",
                          "CompteDeIndex Loc"};
  step.locate = LocateMode::kSearch;
  step.write = WriteMode::kAddOrUpdate;
  step.rows = RowHandling::kStepTolerantRows;
  step.openings = Openings::kSkipToClosing;
  step.progress = Progress::kRowCounter;
  step.key_field = "Index Loc";
  step.pass_over_zero_key = true;
  run.Counts(tables::kLocalisations);  // the terrains before their groups in the account
  TableCounts& groups = run.Counts(tables::kGroupeLocalisations);
  step.prerequisite = [&groups](DataUpdateRun& terrains, const Recordset& terrain) {
    return AddGroupOfTerrain(terrains, terrain, groups);
  };
  step.criterion = [](const Recordset& terrain) {
    return "[Index Loc]=" + KeyText(terrain, "Index Loc");
  };
  step.copied_fields = {{"Index Loc"}, {"Index GroupeLoc"}, {"Nom Loc"}};
  return RunMergeStep(run, step) == StepEnd::kSkipToClosing ? SectionEnd::kSkipToClosing
                                                            : SectionEnd::kNext;
}

}  // namespace kalimo
