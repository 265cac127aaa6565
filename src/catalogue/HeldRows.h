// Rows read ahead and held in memory, read again as a snapshot: the merge
// loop offers them one by one when it could not write them all at once.
#pragma once

#include <string>
#include <vector>

#include "catalogue/Recordset.h"
#include "catalogue/Value.h"

namespace kalimo {

// A read-only recordset of the rows in `values` (one row after the other, a
// value for each of `names`), on its first row. Field names match without
// regard to letter case, as in any recordset.
Recordset HoldRows(std::vector<std::string> names, std::vector<Value> values);

}  // namespace kalimo
