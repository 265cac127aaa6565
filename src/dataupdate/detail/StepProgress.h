// What the merge loop shows of its progress: the row counter of a step, or
// the number of the profile under way, as the step's Progress value says.
#pragma once

#include "dataupdate/DataUpdateRun.h"
#include "dataupdate/MergeStep.h"

namespace kalimo::detail {

// The total of the row counter read (when the step counts its rows), and the
// counter back to 0.
void StartProgress(DataUpdateRun& run, const MergeStep& step);

// One row more, shown as `progress` says.
void ShowProgress(DataUpdateRun& run, Progress progress);

}  // namespace kalimo::detail
