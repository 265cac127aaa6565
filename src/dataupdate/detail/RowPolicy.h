// How the merge loop guards the steps of one row: the error-handling mode of
// its locate, of its field copies and of its Update, and what a refused row
// leads to. One policy per RowHandling value, chosen by PolicyFor.
#pragma once

#include "catalogue/ErrorModes.h"
#include "catalogue/Recordset.h"
#include "dataupdate/DataUpdateRun.h"
#include "dataupdate/MergeStep.h"

namespace kalimo::detail {

class RowPolicy {
 public:
  virtual ~RowPolicy() = default;

  // Before the row is located.
  virtual void Begin(ErrorModes& modes) const;
  // A keyed query that failed step-tolerant left no row to write through.
  virtual void NotLocated(const ErrorModes& modes) const;
  // Sets the copied fields of the pending row `row` from `source`; false when
  // the row must not be written (its key could not be set).
  virtual bool CopyFields(ErrorModes& modes, const MergeStep& step, Recordset& row,
                          const Recordset& source) const;
  // Drops the pending row that CopyFields refused.
  virtual void Abandon(ErrorModes& modes, Recordset& row) const;
  // The Update of the pending row, and what a refusal calls for.
  virtual void Finish(DataUpdateRun& run, const MergeStep& step, Recordset& row,
                      const Recordset& source) const = 0;
};

// The policy of `rows`; it lives for the whole program.
const RowPolicy& PolicyFor(RowHandling rows);

}  // namespace kalimo::detail
