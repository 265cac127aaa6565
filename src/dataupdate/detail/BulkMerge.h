// The bulk strategies of the merge loop, for a step that declares bulk writing
// (MergeStep::bulk) on a table whose fast paths let it be written in the order
// of its key (FastPaths::WritesInKeyOrder): windows of rows ordered by the key
// and added a chunk at a time, or, on a large catalogue, the whole table
// sorted first on a temporary file. Whatever the catalogue would refuse goes
// the plain way (MergeLoop.h), in the source's order, so the catalogue, the
// account and the step's end are those of the plain way.
#pragma once

#include <optional>

#include "dataupdate/DataUpdateRun.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/RunAccount.h"
#include "dataupdate/detail/StepRecordsets.h"

namespace kalimo::detail {

// Every row of the step merged in bulk, and how the step ended; nothing, and
// no row read, when the step or its table does not take the bulk way: the
// plain loop must then run.
std::optional<StepEnd> MergeInBulk(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                                   StepRecordsets& recordsets);

}  // namespace kalimo::detail
