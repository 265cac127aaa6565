// The one key order of rows held in memory, for the bulk steps of the merge
// loop (a window, and the sorted runs of a whole table). Rows of equal key,
// and every row of a block where a key field holds anything but a number,
// keep their own order, so that a loop whose rows depend only on earlier rows
// of the same key ends the same.
//
// Writing rows in the order of a catalogue index keeps its pages in the
// processor's caches: the remedy-symptom links arrive ordered by symptom while
// the catalogue's key starts with the remedy.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "catalogue/Value.h"

namespace kalimo::detail {

// `rows` rows of `columns` values each, one after the other in `values`,
// ordered by the values at `keys` (one or two columns) as numbers (5 and 5.0
// are one key), rows of equal key in their own order. Nothing when a key value
// is anything but a number: the rows then keep their order. The result gives,
// for each place, the row to put there. One key field or more than two raises
// std::invalid_argument.
std::optional<std::vector<std::size_t>> KeyOrder(const std::vector<Value>& values,
                                                 std::size_t columns,
                                                 const std::vector<std::size_t>& keys,
                                                 std::size_t rows);

}  // namespace kalimo::detail
