/*
 * Decides from a table's schema whether its rows may be written in key order.
 */
#include "catalogue/FastPaths.h"

#include <algorithm>

#include "catalogue/detail/SqlText.h"

namespace kalimo {
namespace {

bool Names(const std::vector<std::string>& fields, const std::string& name) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const std::string& field) { return detail::EqualsNoCase(field, name); });
}

}  // namespace

bool FastPaths::WritesInKeyOrder(const TableFacts& table,
                                 const std::vector<std::string>& key_fields) const {
  if (!CountsPresentKeys(table) || table.references_itself) return false;
  for (const std::string& key : key_fields) {
    if (!Names(table.whole_number_fields, key)) return false;
    // With key A, unique indexes {A} and {A, B} pass but {B} fails: rows of different A could
    // collide there, and the writing order would pick the refused one.
    for (const std::vector<std::string>& index : table.unique_indexes) {
      if (!Names(index, key)) return false;
    }
  }
  return true;
}

}  // namespace kalimo
