/*
 * Turns number keys into criterion text or bindable values; the field variants read the source row
 * and go through the same two conversions, hence the same checks.
 */
#include "dataupdate/TextFormats.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "catalogue/EngineError.h"
#include "catalogue/Recordset.h"

namespace kalimo {

std::string NumberText(const Value& key) {
  // Whole numbers bypass the double, which beyond 2^53 would turn 9007199254740993 into
  // 9007199254740992.
  if (key.IsInteger()) return std::to_string(key.AsInteger());
  const double number = key.AsDouble();
  if (!std::isfinite(number)) throw EngineError(errors::kNumericOverflow);
  // Decimal digits, never an exponent, which a criterion would not read.
  char buffer[400];
  // A finite double's shortest fixed form stays under 330 characters, so the buffer holds it and
  // result.ec goes unread.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

Value NumberValue(const Value& key) {
  if (key.IsInteger()) return key;
  const double number = key.AsDouble();
  if (!std::isfinite(number)) throw EngineError(errors::kNumericOverflow);
  return Value(number);
}

std::string NumberTextWithBlank(const Value& key) {
  std::string text = NumberText(key);
  // front() needs a non-empty text: NumberText writes at least one digit.
  return text.front() == '-' ? text : " " + text;
}

std::string KeyText(const Recordset& source, const std::string& field) {
  return NumberTextWithBlank(source.Field(field));
}

std::string KeyDigits(const Recordset& source, const std::string& field) {
  return NumberText(source.Field(field));
}

Value KeyValue(const Recordset& source, const std::string& field) {
  return NumberValue(source.Field(field));
}

}  // namespace kalimo
