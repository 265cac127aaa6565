// A column's field type as its declared SQL type says, and the values it
// takes: text sizes, whole-number ranges and conversions, checked when a field
// is set, as the engine's callers expect.
#pragma once

#include <string_view>

#include "catalogue/TableDef.h"
#include "catalogue/Value.h"

namespace kalimo::detail {

struct ColumnType {
  FieldType type = FieldType::kUnknown;
  int size = 0;  // characters of a VARCHAR(n); 0 otherwise
};

ColumnType TypeFromDeclared(std::string_view declared);

// The value to store for `value` in a column of `type`, converted as the
// engine converts: 3163 text too long, 3421 not convertible, 3349 out of range.
Value ConformValue(const ColumnType& type, const Value& value);

}  // namespace kalimo::detail
