// Section 8: the acupuncture points. Each point is offered as a new row; when
// the catalogue rejects it, its point of the same remedy and picture takes the
// new position, radius and colour.
#include "catalogue/CatalogueTables.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

constexpr const char* kPlacementFields[] = {"Abcisse", "Ordonnee", "Rayon", "Couleur"};

// Step-tolerant: a point whose pair the catalogue lacks, or whose edit is
// rejected, is dropped (refused).
RowOutcome UpdatePresentPoint(DataUpdateRun& run, Recordset& points, const Recordset& point) {
  ErrorModes& modes = run.modes;
  // A failed search leaves NoMatch as the previous search set it: drop the point.
  const bool searched = modes.Step([&] {
    points.FindFirst("[Index Remede]=" + KeyText(point, "Index Remede") +
                     " AND [IndexImageAcu]=" + KeyText(point, "IndexImageAcu"));
  });
  if (!searched || points.NoMatch()) return RowOutcome::kRefused;
  modes.Step([&] { points.Edit(); });
  for (const char* field : kPlacementFields) {
    modes.Step([&] { points.SetField(field, point.Field(field)); });
  }
  const RowOutcome outcome = PendingOutcome(points, false);
  const bool written = modes.Step([&] { points.Update(); });
  if (modes.ErrorRecorded()) {
    modes.Clear();
    modes.Step([&] { points.CancelUpdate(); });
  }
  return written ? outcome : RowOutcome::kRefused;
}

}  // namespace

SectionEnd RunAcupuncturePointsSection(DataUpdateRun& run) {
  MergeStep step;
  step.table = tables::kPointsAcu;
  step.key_field = "Index Remede";
  step.second_key_field = "IndexImageAcu";
  step.source_sql = "SELECT * From PointsAcu ;";
  step.target_sql = step.source_sql;
  step.target_opened_first = true;
  step.count = CountQuery{"SELECT Count(IndexImageAcu) AS CompteDeIndexImageAcu FROM PointsAcu;",
                          "CompteDeIndexImageAcu"};
  step.locate = LocateMode::kInsertAlways;
  step.rows = RowHandling::kStepTolerantRows;
  step.openings = Openings::kLeaveOutOnFailure;
  step.progress = Progress::kRowCounter;
  step.copied_fields = {{"Index Remede"}, {"IndexImageAcu"}, {"Abcisse"},
                        {"Ordonnee"},     {"Rayon"},         {"Couleur"}};
  step.on_rejected = UpdatePresentPoint;
  RunMergeStep(run, step);
  run.modes.Switch(ErrorMode::kUnguarded);
  return SectionEnd::kNext;
}

}  // namespace kalimo
