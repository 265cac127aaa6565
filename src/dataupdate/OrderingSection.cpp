// Section 10: re-files remedies and symptom groups as the release's ordering
// tables say, refreshes the names and parents of the symptom levels both
// databases hold, and copies LastRemede. It never adds a remedy, group,
// sub-group or symptom; only a missing root of a re-filed group is copied.
//
// The whole section is step-tolerant. A source query that cannot be opened
// (a table or field the release lacks) leaves that step out and the section
// goes on with the next one.
#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

bool ReleaseHasTable(DataUpdateRun& run, const char* name) {
  if (run.modes.Step([&] { run.release.TableDefs(name); })) return true;
  run.modes.Clear();
  return false;
}

// A re-filing step: update-only through one keyed query per source row.
MergeStep RefilingStep(std::string source_sql, std::function<Query(const Recordset&)> keyed_query,
                       std::vector<CopiedField> copied_fields, Progress progress) {
  MergeStep step;
  step.source_sql = std::move(source_sql);
  step.locate = LocateMode::kLookup;
  step.write = WriteMode::kUpdateOnly;
  step.rows = RowHandling::kStepTolerantRows;
  step.openings = Openings::kLeaveOutOnFailure;
  step.progress = progress;
  step.outer_mode = ErrorMode::kStepTolerant;
  step.keyed_query = std::move(keyed_query);
  step.copied_fields = std::move(copied_fields);
  return step;
}

// Copies a re-filed group's root from the release when the catalogue lacks it.
Prerequisite CopyMissingRoot(DataUpdateRun& run, const Recordset& group) {
  ErrorModes& modes = run.modes;
  std::string root_sql;
  std::optional<Recordset> catalogue_root;
  std::optional<Recordset> release_root;
  modes.Step([&] {
    root_sql = "SELECT * FROM Root WHERE IndexRoot = " + FormatNumber(KeyOf(group, "IndexRoot")) +
               " ;";
    catalogue_root.emplace(run.catalogue.OpenRecordset(root_sql, RecordsetType::kDynaset));
  });
  if (catalogue_root && catalogue_root->Eof()) {
    modes.Step([&] {
      release_root.emplace(run.release.OpenRecordset(root_sql, RecordsetType::kSnapshot));
    });
    if (release_root && !release_root->Eof()) {
      modes.Step([&] { catalogue_root->AddNew(); });
      for (const char* field : {"IndexRoot", "NomRoot", "Type"}) {
        modes.Step([&] { catalogue_root->SetField(field, release_root->Field(field)); });
      }
      modes.Step([&] { catalogue_root->Update(); });
    }
    if (release_root) modes.Step([&] { release_root->Close(); });
  }
  if (catalogue_root) modes.Step([&] { catalogue_root->Close(); });
  return Prerequisite::kWriteRow;
}

Query KeyedWithBlank(const std::string& fixed, const Recordset& row, const char* key) {
  return Query{fixed + FormatNumber(KeyOf(row, key)) + " ;"};
}

Query KeyedWithoutBlank(const std::string& fixed, const Recordset& row, const char* key) {
  return Query{fixed + std::to_string(KeyOf(row, key)) + " ;"};
}

}  // namespace

SectionEnd RunOrderingSection(DataUpdateRun& run) {
  ErrorModes& modes = run.modes;
  modes.Switch(ErrorMode::kStepTolerant);

  if (ReleaseHasTable(run, tables::kTriageRem)) {
    MergeStep step = RefilingStep(
        "SELECT * From TriageRem ;",
        [](const Recordset& row) {
          return KeyedWithBlank(
              "SELECT [Index Remede], [Index GroupeRem] From Remedes WHERE [Index Remede] = ", row,
              "Index Remede");
        },
        {{"Index GroupeRem"}}, Progress::kRowCounter);
    step.count = CountQuery{"SELECT Count([Index Remede]) AS [CompteDeRemedes] FROM TriageRem ;",
                            "CompteDeRemedes"};
    RunMergeStep(run, step);
  }

  modes.Switch(ErrorMode::kStepTolerant);
  if (ReleaseHasTable(run, tables::kTriageGrSymp)) {
    MergeStep step = RefilingStep(
        "SELECT * From TriageGrSymp ;",
        [](const Recordset& row) {
          return KeyedWithBlank(
              "SELECT * From [Groupe de symptomes] WHERE [Index GroupeSymp] = ", row,
              "Index GroupeSymp");
        },
        {{"IndexRoot"}, {"Nom GroupeSymp"}}, Progress::kRowCounter);
    step.count = CountQuery{
        "SELECT Count([Index GroupeSymp]) AS [CompteDeGrSymp] FROM TriageGrSymp;",
        "CompteDeGrSymp"};
    step.prerequisite = CopyMissingRoot;
    RunMergeStep(run, step);
  }

  modes.Switch(ErrorMode::kStepTolerant);
  RunMergeStep(run, RefilingStep(
                        "SELECT [Index GroupeSymp], [Nom GroupeSymp] FROM [Groupe de symptomes] ;",
                        [](const Recordset& row) {
                          return KeyedWithoutBlank(
                              "SELECT [Nom GroupeSymp] FROM [Groupe de symptomes] WHERE "
                              "[Index GroupeSymp]=",
                              row, "Index GroupeSymp");
                        },
                        {{"Nom GroupeSymp"}}, Progress::kNone));
  RunMergeStep(run, RefilingStep(
                        "SELECT * FROM [Sous-groupe de symptomes] ;",
                        [](const Recordset& row) {
                          return KeyedWithoutBlank(
                              "SELECT [Nom SousGroupeSymp], [Index GroupeSymp] FROM "
                              "[Sous-groupe de symptomes] WHERE [Index SousGroupeSymp]=",
                              row, "Index SousGroupeSymp");
                        },
                        {{"Nom SousGroupeSymp"}, {"Index GroupeSymp"}}, Progress::kNone));
  RunMergeStep(run, RefilingStep(
                        "SELECT * FROM [Symptomes] ;",
                        [](const Recordset& row) {
                          return KeyedWithoutBlank(
                              "SELECT [Nom Symptome], [Index SousGroupeSymp], DetailSymptome "
                              "FROM [Symptomes] WHERE [Index Symptome]=",
                              row, "Index Symptome");
                        },
                        {{"Nom Symptome"}, {"Index SousGroupeSymp"}, {"DetailSymptome"}},
                        Progress::kNone));
  RunMergeStep(run, RefilingStep(
                        "SELECT LastRemede FROM [Systeme] ;",
                        [](const Recordset&) { return Query{"SELECT LastRemede FROM [Systeme] ;"}; },
                        {{"LastRemede"}}, Progress::kNone));
  // Ends step-tolerant: the nutrition profiles start in this mode.
  return SectionEnd::kNext;
}

}  // namespace kalimo
