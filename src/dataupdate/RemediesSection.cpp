// Section 2: the remedies, each preceded by its group and its laboratory.
// Remedies of roots 2, 23 and 24 go only into catalogues that held root 2.
//
// The laboratory is looked up with its name bound as a parameter, never pasted
// into the query, and compared as FindFirst compares texts (every letter
// without regard to case), whatever collation the catalogue's column declares. A remedy without a laboratory (Null `Nom Labo`) has no
// laboratory to bring along: it is written as it stands.
#include <algorithm>
#include <iterator>

#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "catalogue/TextEquality.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

Query LaboratoryByName(const Value& name) {
  TextCondition equal = TextEqualsCondition("[Nom Labo]", name.AsText());
  return Query{"SELECT * FROM Labos WHERE " + equal.sql, std::move(equal.parameters)};
}
constexpr const char* kGroupByIndex =
    "SELECT [Index GroupeRem], [Nom GroupeRem], IndexRoot, IndexParent "
    "From [Groupe de remedes] WHERE ([Index GroupeRem]=?);";

// The roots whose remedy groups a catalogue without root 2 does not take.
constexpr double kRootsHeldBack[] = {2, 23, 24};

bool IsHeldBackRoot(const Value& root) {
  if (root.IsNull()) return false;
  const double number = root.AsDouble();  // 2.5 is none of them
  return std::ranges::find(kRootsHeldBack, number) != std::end(kRootsHeldBack);
}

// The tables the prerequisites write, found once for the section.
struct LevelCounts {
  TableCounts& groups;
  TableCounts& laboratories;
};

// The remedy's laboratory, added from the release when the catalogue lacks
// it; the loop ends when the release lacks it too.
Prerequisite WriteLaboratory(DataUpdateRun& run, const Recordset& remedy, TableCounts& counts) {
  const Value laboratory = remedy.Field("Nom Labo");
  if (laboratory.IsNull()) return Prerequisite::kWriteRow;
  const Query lookup = LaboratoryByName(laboratory);
  Recordset catalogue_laboratory =
      run.catalogue.OpenRecordset(lookup.sql, RecordsetType::kDynaset, lookup.parameters);
  if (catalogue_laboratory.Eof()) {
    Recordset release_laboratory =
        run.release.OpenRecordset(lookup.sql, RecordsetType::kSnapshot, lookup.parameters);
    if (release_laboratory.Eof()) {
      run.ui.ShowMessage("Situation anormale");
      release_laboratory.Close();
      catalogue_laboratory.Close();
      return Prerequisite::kEndLoop;
    }
    ++counts.read;
    catalogue_laboratory.AddNew();
    SetFieldOf(run, catalogue_laboratory, tables::kLabos, laboratory, "Nom Labo", laboratory);
    SetFieldOf(run, catalogue_laboratory, tables::kLabos, laboratory, "Adresse Labo",
               release_laboratory.Field("Adresse Labo"));
    // A picture that cannot be copied leaves the laboratory without one.
    run.modes.Switch(ErrorMode::kStepTolerant);
    run.modes.Step([&] {
      const Value image = release_laboratory.Field("ImageLabo");
      if (!image.IsEmpty()) catalogue_laboratory.SetField("ImageLabo", image);
    });
    run.modes.Clear();
    run.modes.Switch(ErrorMode::kUnguarded);
    catalogue_laboratory.Update();
    counts.Count(RowOutcome::kAdded);
    release_laboratory.Close();
  }
  catalogue_laboratory.Close();
  return Prerequisite::kWriteRow;
}

Prerequisite WriteGroupAndLaboratory(DataUpdateRun& run, const Recordset& remedy,
                                     const LevelCounts& counts) {
  const std::vector<Value> group = {KeyValue(remedy, "Index GroupeRem")};
  Recordset catalogue_group = run.catalogue.OpenRecordset(kGroupByIndex, RecordsetType::kDynaset, group);
  Recordset release_group = run.release.OpenRecordset(kGroupByIndex, RecordsetType::kSnapshot, group);
  if (!run.root2 && IsHeldBackRoot(release_group.Field("IndexRoot"))) {
    release_group.Close();
    catalogue_group.Close();
    return Prerequisite::kPassOver;
  }
  ++counts.groups.read;
  // An existing group takes the release's name and parent and keeps its root.
  const bool adding_group = catalogue_group.Eof();
  if (adding_group) {
    catalogue_group.AddNew();
    for (const char* field : {"Index GroupeRem", "IndexRoot"}) {
      SetFieldOf(run, catalogue_group, tables::kGroupeDeRemedes, group.front(), field,
                 release_group.Field(field));
    }
  } else {
    catalogue_group.Edit();
  }
  for (const char* field : {"Nom GroupeRem", "IndexParent"}) {
    SetFieldOf(run, catalogue_group, tables::kGroupeDeRemedes, group.front(), field,
               release_group.Field(field));
  }
  const RowOutcome group_outcome = PendingOutcome(catalogue_group, adding_group);
  catalogue_group.Update();
  counts.groups.Count(group_outcome);
  release_group.Close();
  catalogue_group.Close();

  return WriteLaboratory(run, remedy, counts.laboratories);
}

}  // namespace

SectionEnd RunRemediesSection(DataUpdateRun& run) {
  MergeStep step;
  step.table = tables::kRemedes;
  step.source_sql =
      std::string("SELECT Remedes.* ") + "From Remedes WHERE (Remedes.[Index Remede]<>0);";
  step.target_sql = step.source_sql;
  step.count = CountQuery{"SELECT Count([Index Remede]) AS [CompteDeIndex Remede] FROM Remedes;",
                          "CompteDeIndex Remede"};
  step.locate = LocateMode::kSearch;
  step.write = WriteMode::kAddOrUpdate;
  step.rows = RowHandling::kUnguarded;
  step.openings = Openings::kUnguarded;
  step.progress = Progress::kRowCounter;
  step.key_field = "Index Remede";
  step.pass_over_zero_key = true;
  run.Counts(tables::kRemedes);  // the remedies before their groups in the account
  const LevelCounts counts{run.Counts(tables::kGroupeDeRemedes), run.Counts(tables::kLabos)};
  step.prerequisite = [&counts](DataUpdateRun& remedies, const Recordset& remedy) {
    return WriteGroupAndLaboratory(remedies, remedy, counts);
  };
  step.criterion = [](const Recordset& remedy) {
    return "[Index Remede]=" + KeyText(remedy, "Index Remede");
  };
  step.copied_fields = {{"Index Remede"}, {"Index GroupeRem"},     {"Nom Remede"},
                        {"Nom Remede francais"}, {"Description"}, {"Image du Remede"},
                        {"Nom Labo"}};
  step.names = RowNames{.name_field = "Nom Remede",
                        .added = NamedChange::kRemedyAdded,
                        .changed = NamedChange::kRemedyRenamedOrMoved,
                        .moved_field = "Index GroupeRem",
                        .moved_caption = "groupe"};
  RunMergeStep(run, step);
  return SectionEnd::kNext;
}

}  // namespace kalimo
