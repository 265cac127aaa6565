/*
 * Sorts row numbers instead of the rows themselves, so wide rows are never moved. KeyOrder first
 * scans every key value to choose the number type to compare in, or to give up, and SortBy then
 * copies the keys into compact entries and sorts those. The values passed in are only read.
 */
#include "dataupdate/detail/KeyOrder.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace kalimo::detail {
namespace {

// A row's key beside its position, sorted as one block: no jump to another
// array at every comparison.
template <typename Key>
struct SortEntry {
  Key first;
  Key second;  // 0 for a key of one field
  std::size_t row;

  // The row number as last tie-break makes every entry distinct, so std::sort, which is not
  // stable, still leaves equal keys in their own order: keys 7, 3, 7 give the order 1, 0, 2.
  bool operator<(const SortEntry& other) const {
    if (first != other.first) return first < other.first;
    if (second != other.second) return second < other.second;
    return row < other.row;
  }
};

template <typename Key, typename KeyOf>
std::vector<std::size_t> SortBy(const std::vector<Value>& values, std::size_t columns,
                                const std::vector<std::size_t>& keys, std::size_t rows,
                                KeyOf key_of) {
  std::vector<SortEntry<Key>> entries(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    const Value* held = &values[row * columns];
    entries[row].first = key_of(held[keys[0]]);
    entries[row].second = keys.size() > 1 ? key_of(held[keys[1]]) : Key{};
    entries[row].row = row;
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::size_t> order(rows);
  for (std::size_t k = 0; k < rows; ++k) order[k] = entries[k].row;
  return order;
}

}  // namespace

std::optional<std::vector<std::size_t>> KeyOrder(const std::vector<Value>& values,
                                                 std::size_t columns,
                                                 const std::vector<std::size_t>& keys,
                                                 std::size_t rows) {
  if (keys.empty() || keys.size() > 2) throw std::invalid_argument("a key order has one or two fields");
  if (values.size() < rows * columns) throw std::invalid_argument("a key order over missing rows");
  bool whole = true;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column : keys) {
      const Value& value = values[row * columns + column];
      // The scan goes on after a double, because a null or a text further down must still cancel
      // the whole order.
      if (value.IsDouble()) {
        whole = false;
      } else if (!value.IsInteger()) {
        return std::nullopt;
      }
    }
  }
  // Whole keys are compared as 64-bit integers, without conversion; a single double among the keys
  // moves all of them to the wider comparison.
  if (whole) {
    return SortBy<std::int64_t>(values, columns, keys, rows,
                                [](const Value& value) { return value.AsInteger(); });
  }
  // A long double holds every 64-bit whole number exactly: 5 and 5.0 are one key.
  return SortBy<long double>(values, columns, keys, rows, [](const Value& value) {
    return value.IsInteger() ? static_cast<long double>(value.AsInteger())
                             : static_cast<long double>(value.AsDouble());
  });
}

}  // namespace kalimo::detail
