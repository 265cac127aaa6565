// What the bulk strategies (BulkMerge) use of the one merge loop, defined with
// the loop in MergeStep.cpp: the plain way for the rows they do not write, and
// the count of the rows they do.
#pragma once

#include <cstddef>
#include <optional>

#include "catalogue/Recordset.h"
#include "dataupdate/DataUpdateRun.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/RunAccount.h"
#include "dataupdate/detail/StepRecordsets.h"

namespace kalimo::detail {

// Every row of `rows`, one by one, to its end, the plain way.
std::optional<StepEnd> MergeRows(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                                 Recordset& rows, StepRecordsets& recordsets);

// Counts `read` rows written in bulk, `added` of them added and the rest
// unchanged. It keeps totals only: the catalogue tells how many rows it added,
// not which, and a bulk step names no row. The counter and the commits still
// move row by row, as in the plain way.
void AccountBulkTotals(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                       StepRecordsets& recordsets, std::size_t read, std::size_t added);

}  // namespace kalimo::detail
