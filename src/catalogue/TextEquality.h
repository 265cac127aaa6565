// Text equality without regard to case, as the engine compares texts
// (FindFirst, and the keyed lookups of the data update that search by name).
//
// The condition is the NOCASE equality with any case variant of the text's
// letters beyond ASCII, so that an index on a NOCASE column still serves it
// (a column declared without NOCASE is compared correctly by a scan); a text
// with more than six such letters is compared through the connection's fold
// function. No collation of our own is ever stored in a schema.
#pragma once

#include <string>
#include <vector>

#include "catalogue/Value.h"

namespace kalimo {

// A condition for a WHERE clause, with the values bound to its `?` marks in order.
struct TextCondition {
  std::string sql;
  std::vector<Value> parameters;
};

// Holds where the column `quoted_column` (already quoted for SQL: [Nom Labo]
// or "Nom Labo") equals `text` without regard to case, whatever the column's
// own collation.
TextCondition TextEqualsCondition(const std::string& quoted_column, const std::string& text);

}  // namespace kalimo
