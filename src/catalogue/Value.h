// A field value as the engine hands it over: Null, a whole number, a double,
// a text (UTF-8) or binary data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kalimo {

using Bytes = std::vector<unsigned char>;

class Value {
 public:
  Value() = default;  // Null
  Value(std::int64_t v) : v_(v) {}
  Value(int v) : v_(static_cast<std::int64_t>(v)) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(Bytes v) : v_(std::move(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsDouble() const { return std::holds_alternative<double>(v_); }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  bool IsBytes() const { return std::holds_alternative<Bytes>(v_); }
  // Null, or a zero-length text or binary.
  bool IsEmpty() const;

  // A whole number; a numeric text is read. A number with a fraction, or
  // beyond 64 bits, raises 3349 (never rounded); Null 94, anything else 3421.
  std::int64_t AsInteger() const {
    // Inline for the whole number it nearly always is: merges read millions.
    if (const std::int64_t* whole = std::get_if<std::int64_t>(&v_)) return *whole;
    return ConvertToInteger();
  }
  // The value as a text: numbers in decimal, Null raises 94.
  std::string AsText() const;
  // Binary data of a binary or text value; Null raises 94.
  Bytes AsBytes() const;
  double AsDouble() const;

  // The bytes of its text or binary data; 0 for Null and numbers.
  std::size_t DataBytes() const;

  // A readable rendering for tests and logs: Null, 12, 1.5, 'text', <n bytes>.
  std::string ToString() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::int64_t ConvertToInteger() const;

  std::variant<std::monostate, std::int64_t, double, std::string, Bytes> v_;
};

}  // namespace kalimo
