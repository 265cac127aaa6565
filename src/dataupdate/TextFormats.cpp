#include "dataupdate/TextFormats.h"

namespace kalimo {

std::string FormatNumber(std::int64_t number) {
  std::string digits = std::to_string(number);
  return number < 0 ? digits : " " + digits;
}

std::string RowCounterText(std::int32_t row_number, std::int32_t row_total) {
  return FormatNumber(row_number) + " sur " + FormatNumber(row_total);
}

std::string TextLiteral(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

}  // namespace kalimo
