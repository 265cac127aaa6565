// Section 3: the symptoms, each preceded by the root of its group and by its
// sub-group; a sub-group the catalogue rejects brings its group along and is
// tried once more. Roots, groups and sub-groups are only ever added here.
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "catalogue/TableDef.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

constexpr const char* kSubGroupFields[] = {"Index SousGroupeSymp", "Index GroupeSymp",
                                           "Nom SousGroupeSymp", "IndexParent"};

constexpr const char* kRootByIndex = "SELECT * FROM Root WHERE IndexRoot = ? ;";

// The tables the prerequisites write, found once for the section.
struct LevelCounts {
  TableCounts& roots;
  TableCounts& sub_groups;
  TableCounts& groups;
};

// The levels the catalogue holds: where nothing but the section's own writes
// changes the four tables, nothing removes them during the section, so the levels of the
// next symptoms that name them need no lookup (a hundred thousand symptoms
// share five thousand sub-groups, and these a few roots).
struct LevelsInPlace {
  bool kept = false;  // the shortcut is taken
  std::unordered_set<std::int64_t> sub_groups;  // with their roots
  std::unordered_set<std::int64_t> roots;
};

// True when `key` is a whole number the set holds.
bool Holds(const std::unordered_set<std::int64_t>& levels, const Value& key) {
  return key.IsInteger() && levels.contains(key.AsInteger());
}

// Notes `key` among the levels in place, when the shortcut is taken.
void Keep(const LevelsInPlace& in_place, std::unordered_set<std::int64_t>& levels, const Value& key) {
  if (in_place.kept && key.IsInteger()) levels.insert(key.AsInteger());
}

// Counts a step-tolerant write that the catalogue refused, with its error.
void CountRefusal(DataUpdateRun& run, TableCounts& counts, std::string key) {
  counts.Count(RowOutcome::kRefused);
  const RecordedError& error = run.modes.Recorded().value();
  run.account.Refuse(counts, std::move(key), {}, error.number, error.description);
}

void AddRootOfSymptom(DataUpdateRun& run, const Value& sub_group, TableCounts& roots,
                      LevelsInPlace& in_place) {
  Recordset join = run.release.OpenRecordset(
      "SELECT [Groupe de symptomes].IndexRoot FROM [Groupe de symptomes] "
      "INNER JOIN [Sous-groupe de symptomes] ON [Groupe de symptomes].[Index GroupeSymp] = "
      "[Sous-groupe de symptomes].[Index GroupeSymp] "
      "WHERE [Sous-groupe de symptomes].[Index SousGroupeSymp] = ? ;",
      RecordsetType::kSnapshot, {sub_group});
  if (!join.Eof()) {
    const std::vector<Value> root = {KeyValue(join, "IndexRoot")};
    if (in_place.kept && Holds(in_place.roots, root.front())) {
      join.Close();
      return;
    }
    Recordset release_root = run.release.OpenRecordset(kRootByIndex, RecordsetType::kSnapshot, root);
    Recordset catalogue_root = run.catalogue.OpenRecordset(kRootByIndex, RecordsetType::kDynaset, root);
    if (catalogue_root.Eof()) {
      ++roots.read;
      catalogue_root.AddNew();
      SetFieldOf(run, catalogue_root, tables::kRoot, root.front(), "IndexRoot",
                 join.Field("IndexRoot"));
      for (const char* field : {"NomRoot", "Type"}) {
        SetFieldOf(run, catalogue_root, tables::kRoot, root.front(), field,
                   release_root.Field(field));
      }
      catalogue_root.Update();
      roots.Count(RowOutcome::kAdded);
    }
    Keep(in_place, in_place.roots, root.front());
    catalogue_root.Close();
    release_root.Close();
  }
  join.Close();
}

// Adds the group of a rejected sub-group, without looking whether the
// catalogue holds it: a present group is rejected and the failure ignored.
void AddGroupOfSubGroup(DataUpdateRun& run, const Recordset& release_sub_group,
                        TableCounts& groups) {
  ErrorModes& modes = run.modes;
  constexpr const char* kGroupByIndex = "SELECT * FROM [Groupe de symptomes] WHERE [Index GroupeSymp]=?;";
  std::optional<std::vector<Value>> group;
  std::optional<Recordset> catalogue_group;
  std::optional<Recordset> release_group;
  modes.Step([&] { group.emplace(1, KeyValue(release_sub_group, "Index GroupeSymp")); });
  modes.Step([&] {
    catalogue_group.emplace(
        run.catalogue.OpenRecordset(kGroupByIndex, RecordsetType::kDynaset, Require(group)));
  });
  modes.Step([&] {
    release_group.emplace(
        run.release.OpenRecordset(kGroupByIndex, RecordsetType::kSnapshot, Require(group)));
  });
  modes.Step([&] { Require(catalogue_group).AddNew(); });
  modes.Step([&] {
    Require(catalogue_group).SetField("Index GroupeSymp",
                                      release_sub_group.Field("Index GroupeSymp"));
  });
  modes.Step([&] {
    Require(catalogue_group).SetField("Nom GroupeSymp",
                                      Require(release_group).Field("Nom GroupeSymp"));
  });
  modes.Step([&] {
    Require(catalogue_group).SetField("IndexRoot", Require(release_group).Field("IndexRoot"));
  });
  ++groups.read;
  if (modes.Step([&] { Require(catalogue_group).Update(); })) {
    groups.Count(RowOutcome::kAdded);
  } else if (modes.Recorded()->number == errors::kDuplicateKey) {
    groups.Count(RowOutcome::kUnchanged);  // the catalogue held the group
  } else {
    CountRefusal(run, groups, SourceValueText(release_sub_group, "Index GroupeSymp"));
  }
  modes.Step([&] { Require(catalogue_group).Close(); });
  modes.Step([&] { Require(release_group).Close(); });
}

// True when the catalogue holds the sub-group afterwards.
bool AddSubGroupOfSymptom(DataUpdateRun& run, const Value& sub_group, const LevelCounts& counts) {
  ErrorModes& modes = run.modes;
  Recordset catalogue_sub_group = run.catalogue.OpenRecordset(
      "SELECT * From [Sous-groupe de symptomes] WHERE [Index SousGroupeSymp]=?;",
      RecordsetType::kDynaset, {sub_group});
  if (!catalogue_sub_group.Eof()) {
    catalogue_sub_group.Close();
    return true;
  }
  bool added = false;
  Recordset release_sub_group = run.release.OpenRecordset(
      "SELECT * FROM [Sous-groupe de symptomes] WHERE [Index SousGroupeSymp]=? ;",
      RecordsetType::kSnapshot, {sub_group});
  ++counts.sub_groups.read;
  catalogue_sub_group.AddNew();
  for (const char* field : kSubGroupFields) {
    SetFieldOf(run, catalogue_sub_group, tables::kSousGroupeDeSymptomes, sub_group, field,
               release_sub_group.Field(field));
  }
  modes.Switch(ErrorMode::kStepTolerant);
  modes.Step([&] { catalogue_sub_group.Update(); });
  if (!modes.ErrorRecorded()) {
    counts.sub_groups.Count(RowOutcome::kAdded);
    added = true;
  } else {
    modes.Step([&] { catalogue_sub_group.CancelUpdate(); });
    modes.Clear();
    AddGroupOfSubGroup(run, release_sub_group, counts.groups);
    modes.Clear();
    modes.Step([&] { catalogue_sub_group.AddNew(); });
    for (const char* field : kSubGroupFields) {
      modes.Step([&] { catalogue_sub_group.SetField(field, release_sub_group.Field(field)); });
    }
    modes.Step([&] { catalogue_sub_group.Update(); });
    if (modes.ErrorRecorded()) {
      CountRefusal(run, counts.sub_groups, AccountValueText(sub_group));
      modes.Step([&] { catalogue_sub_group.CancelUpdate(); });
      modes.Clear();
    } else {
      counts.sub_groups.Count(RowOutcome::kAdded);
      added = true;
    }
  }
  modes.Step([&] { release_sub_group.Close(); });
  modes.Step([&] { catalogue_sub_group.Close(); });
  modes.Switch(ErrorMode::kUnguarded);
  return added;
}

// True when nothing but the section's own writes changes the four tables it
// writes: a trigger, a REPLACE conflict clause or a foreign key's action could
// remove a root or a sub-group that a symptom put in place.
bool LevelsStayInPlace(DataUpdateRun& run) {
  const FastPaths& fast_paths = run.catalogue.FastPathsInForce();
  try {
    for (const char* table : {tables::kSymptomes, tables::kSousGroupeDeSymptomes,
                              tables::kGroupeDeSymptomes, tables::kRoot}) {
      if (!fast_paths.KeepsRows(run.catalogue.TableDefs(table).Facts())) return false;
    }
  } catch (const EngineError& error) {
    if (error.EndsRun()) throw;
    return false;  // the lookups meet the fault themselves
  }
  return true;
}

Prerequisite WriteLevelsAbove(DataUpdateRun& run, const Recordset& symptom,
                              const LevelCounts& counts, LevelsInPlace& in_place) {
  const Value sub_group = KeyValue(symptom, "Index SousGroupeSymp");
  if (in_place.kept && Holds(in_place.sub_groups, sub_group)) return Prerequisite::kWriteRow;
  AddRootOfSymptom(run, sub_group, counts.roots, in_place);
  if (AddSubGroupOfSymptom(run, sub_group, counts)) Keep(in_place, in_place.sub_groups, sub_group);
  return Prerequisite::kWriteRow;
}

}  // namespace

SectionEnd RunSymptomsSection(DataUpdateRun& run) {
  MergeStep step;
  step.table = tables::kSymptomes;
  step.source_sql =
      std::string("SELECT Symptomes.[Index Symptome], Symptomes.[Nom Symptome], "
                  "Symptomes.[Index SousGroupeSymp], Symptomes.DetailSymptome ") +
      "From Symptomes WHERE (((Symptomes.[Index Symptome])<>0));";
  step.target_sql = step.source_sql;
  step.count = CountQuery{
      "SELECT Count([Index Symptome]) AS [CompteDeIndex Symptome] FROM Symptomes;",
      "CompteDeIndex Symptome"};
  step.locate = LocateMode::kSearch;
  step.write = WriteMode::kAddOrUpdate;
  step.rows = RowHandling::kCancelOnRejection;
  step.openings = Openings::kUnguarded;
  step.progress = Progress::kRowCounterAndWindow;
  step.key_field = "Index Symptome";
  step.pass_over_zero_key = true;
  run.Counts(tables::kSymptomes);  // the symptoms before their levels in the account
  const LevelCounts counts{run.Counts(tables::kRoot), run.Counts(tables::kSousGroupeDeSymptomes),
                           run.Counts(tables::kGroupeDeSymptomes)};
  LevelsInPlace in_place{.kept = LevelsStayInPlace(run), .sub_groups = {}, .roots = {}};
  step.prerequisite = [&counts, &in_place](DataUpdateRun& symptoms, const Recordset& symptom) {
    return WriteLevelsAbove(symptoms, symptom, counts, in_place);
  };
  step.criterion = [](const Recordset& symptom) {
    return "[Index Symptome]=" + KeyText(symptom, "Index Symptome");
  };
  step.copied_fields = {
      {"Index Symptome"}, {"Index SousGroupeSymp"}, {"Nom Symptome"}, {"DetailSymptome"}};
  step.names = RowNames{.name_field = "Nom Symptome", .added = NamedChange::kSymptomAdded,
                        .changed = std::nullopt};
  RunMergeStep(run, step);
  return SectionEnd::kNext;
}

}  // namespace kalimo
