// The one way a value is written into an SQL text or a search criterion: NULL,
// a number, 'text' with every single quote doubled, X'..' for bytes. Safe for
// any text: the quote cannot be closed from inside.
#pragma once

#include <string>

#include "catalogue/Value.h"

namespace kalimo {

std::string SqlLiteral(const Value& value);

}  // namespace kalimo
