// How keys are written into search criteria and keyed queries (texts are
// written by SqlLiteral, catalogue/SqlLiteral.h).
#pragma once

#include <string>

#include "catalogue/Value.h"

namespace kalimo {

class Recordset;

// A number key as pasted into a criterion or a keyed query, as it stands: a
// fraction is kept (100.5 finds no row 100 or 101), never rounded. 94 when
// Null, 3421 when it is no number, 3349 when it is infinite.
std::string NumberText(const Value& key);
// The same after one blank where a plus sign would stand (" 12", "-3").
std::string NumberTextWithBlank(const Value& key);

// A number key to bind to a keyed query's `?`, as it stands: the same number
// NumberText writes, with the same errors.
Value NumberValue(const Value& key);

// The source row's key `field`, as NumberTextWithBlank, NumberText and NumberValue give it.
std::string KeyText(const Recordset& source, const std::string& field);
std::string KeyDigits(const Recordset& source, const std::string& field);
Value KeyValue(const Recordset& source, const std::string& field);

}  // namespace kalimo
