// Section 1: the laboratories, merged by name, then the roots, added when
// missing and never changed.
//
// A laboratory without a name (Null `Nom Labo`) is passed over: the name is
// the laboratory's only key, so such a row can be neither found nor referred to
// by a remedy.
#include "catalogue/CatalogueTables.h"
#include "catalogue/SqlLiteral.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"

namespace kalimo {
namespace {

MergeStep LaboratoriesStep() {
  MergeStep step;
  step.table = tables::kLabos;
  step.source_sql = "SELECT * From Labos ;";
  step.target_sql = step.source_sql;
  step.count = CountQuery{"SELECT Count([Nom labo]) AS [CompteDeNom labo] FROM Labos;",
                          "CompteDeNom labo"};
  step.locate = LocateMode::kSearch;
  step.write = WriteMode::kAddOrUpdate;
  step.rows = RowHandling::kUnguarded;
  step.openings = Openings::kLeaveOutOnSourceFailure;
  step.progress = Progress::kRowCounter;
  step.key_field = "Nom Labo";
  step.prerequisite = [](DataUpdateRun&, const Recordset& laboratory) {
    return laboratory.Field("Nom Labo").IsNull() ? Prerequisite::kPassOver
                                                 : Prerequisite::kWriteRow;
  };
  step.criterion = [](const Recordset& laboratory) {
    return "[Nom labo]=" + SqlLiteral(Value(laboratory.Field("Nom Labo").AsText()));
  };
  step.copied_fields = {{"Nom Labo"}, {"Adresse Labo"}, {"ImageLabo"}};
  return step;
}

MergeStep RootsStep() {
  MergeStep step;
  step.table = tables::kRoot;
  step.source_sql = "SELECT * FROM Root ;";
  step.locate = LocateMode::kLookup;
  step.write = WriteMode::kAddOnly;
  step.rows = RowHandling::kStepTolerantRows;
  step.openings = Openings::kLeaveOutOnFailure;
  step.progress = Progress::kNone;
  step.outer_mode = ErrorMode::kStepTolerant;
  step.key_field = "IndexRoot";
  step.keyed_query = [](const Recordset& root) {
    return Query{"SELECT * FROM Root WHERE IndexRoot = ? ;", {KeyValue(root, "IndexRoot")}};
  };
  step.copied_fields = {{"IndexRoot"}, {"NomRoot"}, {"Type"}};
  return step;
}

}  // namespace

SectionEnd RunLaboratoriesSection(DataUpdateRun& run) {
  RunMergeStep(run, LaboratoriesStep());
  RunMergeStep(run, RootsStep());
  run.modes.Switch(ErrorMode::kUnguarded);
  return SectionEnd::kNext;
}

}  // namespace kalimo
