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
#include "dataupdate/TextFormats.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

bool ReleaseHasTable(DataUpdateRun& run, const char* name) {
  if (run.modes.Step([&] { run.release.TableDefs(name); })) return true;
  run.modes.Clear();
  return false;
}

// Copies a re-filed group's root from the release when the catalogue lacks it.
Prerequisite CopyMissingRoot(DataUpdateRun& run, const Recordset& group, TableCounts& roots) {
  ErrorModes& modes = run.modes;
  constexpr const char* kRootByIndex = "SELECT * FROM Root WHERE IndexRoot = ? ;";
  std::vector<Value> root;
  std::optional<Recordset> catalogue_root;
  std::optional<Recordset> release_root;
  modes.Step([&] {
    root = {KeyValue(group, "IndexRoot")};
    catalogue_root.emplace(run.catalogue.OpenRecordset(kRootByIndex, RecordsetType::kDynaset, root));
  });
  if (catalogue_root && catalogue_root->Eof()) {
    modes.Step([&] {
      release_root.emplace(run.release.OpenRecordset(kRootByIndex, RecordsetType::kSnapshot, root));
    });
    if (release_root && !release_root->Eof()) {
      ++roots.read;
      modes.Step([&] { catalogue_root->AddNew(); });
      for (const char* field : {"IndexRoot", "NomRoot", "Type"}) {
        modes.Step([&] { catalogue_root->SetField(field, release_root->Field(field)); });
      }
      if (modes.Step([&] { catalogue_root->Update(); })) {
        roots.Count(RowOutcome::kAdded);
      } else {
        roots.Count(RowOutcome::kRefused);
        const RecordedError& error = *modes.Recorded();
        run.account.Refuse(roots, AccountValueText(root.front()), {}, error.number,
                           error.description);
      }
    }
    if (release_root) modes.Step([&] { release_root->Close(); });
  }
  if (catalogue_root) modes.Step([&] { catalogue_root->Close(); });
  return Prerequisite::kWriteRow;
}

// One re-filing step: update-only, through one keyed query per source row.
struct RefilingStep {
  const char* catalogue_table;  // the table re-filed
  const char* release_table;  // the step runs only when the release holds it; null: always
  const char* source_sql;
  const char* keyed_sql;      // the row's key bound to its `?`, unless key_field is null
  const char* key_field;
  std::vector<CopiedField> copied_fields;
  Progress progress;
  std::optional<CountQuery> count;
  bool copies_missing_root;  // a re-filed group's root missing from the catalogue is copied
};

const RefilingStep kRefilingSteps[] = {
    {tables::kRemedes, tables::kTriageRem, "SELECT * From TriageRem ;",
     "SELECT [Index Remede], [Index GroupeRem] From Remedes WHERE [Index Remede] = ? ;",
     "Index Remede", {{"Index GroupeRem"}}, Progress::kRowCounter,
     CountQuery{"SELECT Count([Index Remede]) AS [CompteDeRemedes] FROM TriageRem ;",
                "CompteDeRemedes"},
     false},
    {tables::kGroupeDeSymptomes, tables::kTriageGrSymp, "SELECT * From TriageGrSymp ;",
     "SELECT * From [Groupe de symptomes] WHERE [Index GroupeSymp] = ? ;", "Index GroupeSymp",
     {{"IndexRoot"}, {"Nom GroupeSymp"}}, Progress::kRowCounter,
     CountQuery{"SELECT Count([Index GroupeSymp]) AS [CompteDeGrSymp] FROM TriageGrSymp;",
                "CompteDeGrSymp"},
     true},
    {tables::kGroupeDeSymptomes, nullptr,
     "SELECT [Index GroupeSymp], [Nom GroupeSymp] FROM [Groupe de symptomes] ;",
     "SELECT [Nom GroupeSymp] FROM [Groupe de symptomes] WHERE [Index GroupeSymp]=? ;",
     "Index GroupeSymp", {{"Nom GroupeSymp"}}, Progress::kNone, std::nullopt, false},
    {tables::kSousGroupeDeSymptomes, nullptr, "SELECT * FROM [Sous-groupe de symptomes] ;",
     "SELECT [Nom SousGroupeSymp], [Index GroupeSymp] FROM [Sous-groupe de symptomes] WHERE "
     "[Index SousGroupeSymp]=? ;",
     "Index SousGroupeSymp", {{"Nom SousGroupeSymp"}, {"Index GroupeSymp"}}, Progress::kNone,
     std::nullopt, false},
    {tables::kSymptomes, nullptr, "SELECT * FROM [Symptomes] ;",
     "SELECT [Nom Symptome], [Index SousGroupeSymp], DetailSymptome FROM [Symptomes] WHERE "
     "[Index Symptome]=? ;",
     "Index Symptome", {{"Nom Symptome"}, {"Index SousGroupeSymp"}, {"DetailSymptome"}},
     Progress::kNone, std::nullopt, false},
    {tables::kSysteme, nullptr, "SELECT LastRemede FROM [Systeme] ;",
     "SELECT LastRemede FROM [Systeme] ;", nullptr, {{"LastRemede"}}, Progress::kNone,
     std::nullopt, false},
};

MergeStep Describe(DataUpdateRun& run, const RefilingStep& refiling) {
  MergeStep step;
  step.table = refiling.catalogue_table;
  step.source_sql = refiling.source_sql;
  step.locate = LocateMode::kLookup;
  step.write = WriteMode::kUpdateOnly;
  step.rows = RowHandling::kStepTolerantRows;
  step.openings = Openings::kLeaveOutOnFailure;
  step.progress = refiling.progress;
  step.outer_mode = ErrorMode::kStepTolerant;
  step.count = refiling.count;
  if (refiling.key_field != nullptr) step.key_field = refiling.key_field;
  // The key's name made once: the query is asked for at every row.
  step.keyed_query = [&refiling, key_field = step.key_field](const Recordset& row) {
    if (refiling.key_field == nullptr) return Query{refiling.keyed_sql};
    return Query{refiling.keyed_sql, {KeyValue(row, key_field)}};
  };
  if (refiling.copies_missing_root) {
    run.Counts(refiling.catalogue_table);  // the groups before their roots in the account
    TableCounts& roots = run.Counts(tables::kRoot);
    step.prerequisite = [&roots](DataUpdateRun& ordering, const Recordset& group) {
      return CopyMissingRoot(ordering, group, roots);
    };
  }
  step.copied_fields = refiling.copied_fields;
  return step;
}

}  // namespace

SectionEnd RunOrderingSection(DataUpdateRun& run) {
  for (const RefilingStep& refiling : kRefilingSteps) {
    run.modes.Switch(ErrorMode::kStepTolerant);
    if (refiling.release_table != nullptr && !ReleaseHasTable(run, refiling.release_table)) continue;
    RunMergeStep(run, Describe(run, refiling));
  }
  return SectionEnd::kNext;
}

}  // namespace kalimo
