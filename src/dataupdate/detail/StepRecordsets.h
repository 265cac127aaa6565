// The recordsets a merge step holds open for its whole loop, and their
// openings in the step's opening mode. The loop (MergeStep.cpp) and its bulk
// strategies (BulkMerge) share them.
#pragma once

#include <optional>
#include <string>

#include "catalogue/Recordset.h"
#include "dataupdate/DataUpdateRun.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/detail/RowPolicy.h"

namespace kalimo::detail {

struct StepRecordsets {
  std::optional<Recordset> source;  // the release's rows, as a snapshot
  std::optional<Recordset> target;  // the catalogue's dynaset; none in lookup mode
  // Lookup: the row's keyed dynaset; with the fast paths it stays open after
  // its row, to be run again for the next row of the same text (keyed_sql).
  std::optional<Recordset> keyed;
  std::string keyed_sql;
  FieldPlaces places;
};

// True when the step writes through one dynaset opened on its target query.
bool OpensTarget(const MergeStep& step);

// The step's dynaset; none in lookup mode or after a failed opening.
Recordset* TargetOf(StepRecordsets& recordsets);

void OpenSource(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets);
// Opens nothing in lookup mode.
void OpenTarget(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets);

// Opens the source and the target in the step's opening mode; the end of the
// step when an opening failure ends it at once.
std::optional<StepEnd> OpenRecordsets(DataUpdateRun& run, const MergeStep& step,
                                      StepRecordsets& recordsets);

}  // namespace kalimo::detail
