// A table's rows in the catalogue's key order when they are too many to hold:
// each window of rows, read in the source's order, is sorted by its key and
// written as one run to a temporary file (gone when the object is); the runs
// are then read back merged. Rows of equal key come in the order they were
// added, across runs too, as the windows' own key order (KeyOrder) keeps them.
#pragma once

#include <cstddef>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/Value.h"

namespace kalimo::detail {

class SortedRuns {
 public:
  // Rows of `columns` values, ordered by the values at `keys` (one or two columns).
  SortedRuns(std::size_t columns, std::vector<std::size_t> keys);
  ~SortedRuns();
  SortedRuns(const SortedRuns&) = delete;
  SortedRuns& operator=(const SortedRuns&) = delete;

  // Adds `rows` rows (their values one row after the other) as one run. False,
  // and nothing added, when a key value is anything but a whole number (a
  // number in another form may meet a key of the same value) or the temporary
  // file cannot be written; the object is then of no further use.
  bool AddRun(const std::vector<Value>& values, std::size_t rows);

  // The rows added, all runs together.
  std::uint64_t Rows() const { return rows_; }

  // The next row in key order into `row`, and its place among the rows in the
  // order they were added; false after the last. The first call ends the
  // adding. A temporary file that cannot be read raises 3043.
  bool Next(std::vector<Value>& row, std::uint64_t& place);

 private:
  class Reader;
  struct File;

  // A run's row next in the merge: its key values (the second zero when the
  // key is one field), then the run.
  struct Head {
    std::int64_t first_key;
    std::int64_t second_key;
    std::size_t run;
    // By key, then by run, since every row of an earlier run was added before those of a later one.
    friend auto operator<=>(const Head&, const Head&) = default;
  };

  void StartMerge();
  Head HeadOf(std::size_t run) const;

  std::size_t columns_;
  std::vector<std::size_t> keys_;
  std::uint64_t rows_ = 0;
  std::unique_ptr<File> file_;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::vector<Head> heap_;  // runs with a row, the smallest key first
  bool merging_ = false;
};

}  // namespace kalimo::detail
