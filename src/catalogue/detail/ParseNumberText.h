// Reading numbers written as text: the numeric texts a Value converts and the
// numbers of search criteria.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kalimo::detail {

struct Number {
  bool is_integer = true;
  std::int64_t integer = 0;
  double real = 0;
};

// A whole text holding one decimal number: blanks around it, an optional sign,
// digits with an optional fraction and exponent. Empty optional otherwise. A
// whole number too large for 64 bits is read as a double.
std::optional<Number> ParseNumberText(std::string_view text);

}  // namespace kalimo::detail
