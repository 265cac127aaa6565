// How the merge loop hands the rows a step names (MergeStep::names) to the
// account: the named values of a located row are kept before its write, and
// the row's outcome decides which list, if any, names it.
#pragma once

#include <vector>

#include "catalogue/Recordset.h"
#include "catalogue/Value.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/RunAccount.h"

namespace kalimo::detail {

// The name (and the watched field) of the located catalogue row before its
// write; nothing when the step watches no change or a value cannot be read.
std::vector<Value> NamedValuesBefore(const MergeStep& step, const Recordset& row);

// Names the row in the account when `outcome` is one the step lists: an
// added row by its name, a changed row whose name or watched field differs
// from `before` as "old → new".
void NameRow(RunAccount& account, const MergeStep& step, const Recordset& source,
             RowOutcome outcome, const std::vector<Value>& before);

}  // namespace kalimo::detail
