// How a snapshot may hand its rows over when their order matters only among
// rows of equal key: read ahead `rows` at a time, each window in the order of
// `fields`. Rows of equal key, and every row of a window where one of these
// fields holds anything but a number, keep the query's order, so that a loop
// whose rows depend only on earlier rows of the same key ends the same.
//
// Writing rows in the order of a catalogue index keeps its pages in the
// processor's caches: the remedy-symptom links arrive ordered by symptom while
// the catalogue's key starts with the remedy.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Value.h"

namespace kalimo {

struct WindowOrder {
  std::vector<std::string> fields;  // one or two
  // About 8 MB of three-number rows: most of the gain, a memory that does not
  // grow with the release.
  std::size_t rows = 65536;
  // And no more texts and binary data than this, whatever the values' width
  // (a window holds one row at least).
  std::size_t bytes = 16 << 20;
};

// The one key order of rows held in memory: `rows` rows of `columns` values
// each, one after the other in `values`, ordered by the values at `keys` (one
// or two columns) as numbers (5 and 5.0 are one key), rows of equal key in
// their own order. Nothing when a key value is anything but a number: the rows
// then keep their order. The result gives, for each place, the row to put there.
std::optional<std::vector<std::size_t>> KeyOrder(const std::vector<Value>& values,
                                                 std::size_t columns,
                                                 const std::vector<std::size_t>& keys,
                                                 std::size_t rows);

}  // namespace kalimo
