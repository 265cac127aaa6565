/*
 * Converts a value held as null, integer, double, text or bytes into the type a caller asks for.
 * The conversions raise kInvalidUseOfNull for null, while IsEmpty, ToString and DataBytes accept
 * it. Text becomes a number through ParseNumberText, and a double becomes an integer only through
 * WholeNumber, which refuses to round.
 */
#include "catalogue/Value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "catalogue/EngineError.h"
#include "catalogue/detail/ParseNumberText.h"

namespace kalimo {

namespace {

// A number with a fraction is refused like one out of range: rounded, a key
// 100.5 would land on row 100.
std::int64_t WholeNumber(double d) {
  if (!std::isfinite(d) || d != std::trunc(d)) throw EngineError(errors::kNumericOverflow);
  // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because the
  // largest 64-bit integer is 2^63 - 1, and casting a double outside the range is undefined.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
    throw EngineError(errors::kNumericOverflow);
  }
  return static_cast<std::int64_t>(d);
}

}  // namespace

bool Value::IsEmpty() const {
  if (IsNull()) return true;
  if (IsText()) return std::get<std::string>(v_).empty();
  if (IsBytes()) return std::get<Bytes>(v_).empty();
  // A number is never empty, not even zero.
  return false;
}

// There is no branch for a value already held as an integer: it would reach the last throw, so
// that case must be settled before the call.
std::int64_t Value::ConvertToInteger() const {
  if (IsNull()) throw EngineError(errors::kInvalidUseOfNull);
  if (IsDouble()) return WholeNumber(std::get<double>(v_));
  if (IsText()) {
    std::optional<detail::Number> n = detail::ParseNumberText(std::get<std::string>(v_));
    if (!n) throw EngineError(errors::kTypeConversion);
    // An integer read from text does not pass through a double, so one above 2^53 keeps all its
    // digits.
    if (n->is_integer) return n->integer;
    return WholeNumber(n->real);
  }
  throw EngineError(errors::kTypeConversion);
}

double Value::AsDouble() const {
  if (IsNull()) throw EngineError(errors::kInvalidUseOfNull);
  if (IsInteger()) return static_cast<double>(std::get<std::int64_t>(v_));
  if (IsDouble()) return std::get<double>(v_);
  if (IsText()) {
    std::optional<detail::Number> n = detail::ParseNumberText(std::get<std::string>(v_));
    if (!n) throw EngineError(errors::kTypeConversion);
    return n->is_integer ? static_cast<double>(n->integer) : n->real;
  }
  throw EngineError(errors::kTypeConversion);
}

std::string Value::AsText() const {
  if (IsNull()) throw EngineError(errors::kInvalidUseOfNull);
  if (IsInteger()) return std::to_string(std::get<std::int64_t>(v_));
  if (IsDouble()) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // whatever the locale. It adds no terminating zero, so the end comes from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(v_));
    return std::string(buffer, result.ptr);
  }
  if (IsText()) return std::get<std::string>(v_);
  // Bytes are copied one for one, with no check that they form valid text.
  const Bytes& b = std::get<Bytes>(v_);
  return std::string(b.begin(), b.end());
}

Bytes Value::AsBytes() const {
  if (IsNull()) throw EngineError(errors::kInvalidUseOfNull);
  if (IsBytes()) return std::get<Bytes>(v_);
  if (IsText()) {
    const std::string& s = std::get<std::string>(v_);
    return Bytes(s.begin(), s.end());
  }
  throw EngineError(errors::kTypeConversion);
}

std::string Value::ToString() const {
  if (IsNull()) return "Null";
  if (IsText()) {
    std::string out(1, '\'');
    out.append(std::get<std::string>(v_)).push_back('\'');
    return out;
  }
  if (IsBytes()) {
    std::string out(1, '<');
    // Shows the size instead of the content: three bytes give <3 bytes>.
    out.append(std::to_string(std::get<Bytes>(v_).size())).append(" bytes>");
    return out;
  }
  return AsText();
}

// Text counts in bytes, not characters; null and numbers count as 0.
std::size_t Value::DataBytes() const {
  if (const auto* text = std::get_if<std::string>(&v_)) return text->size();
  if (const auto* bytes = std::get_if<Bytes>(&v_)) return bytes->size();
  return 0;
}

}  // namespace kalimo
