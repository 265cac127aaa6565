/*
 * Maps a declared SQL type to a field type and size, then uses that pair to turn a value into what
 * the column stores. No state is shared: the ColumnType made by TypeFromDeclared is all
 * ConformValue needs. A type name that is not listed raises nothing; it gives kUnknown, whose
 * values pass through unchanged. Values that do not fit are refused by throwing EngineError.
 */
#include "catalogue/detail/ColumnType.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/detail/ParseNumberText.h"
#include "catalogue/detail/SqlText.h"

namespace kalimo::detail {
namespace {

// Skips UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts as one character.
size_t CountCharacters(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::int64_t WholeNumberInRange(const Value& value, std::int64_t low, std::int64_t high) {
  std::int64_t n = value.AsInteger();  // 3421 for what is no number, 3349 beyond 64 bits
  if (n < low || n > high) throw EngineError(errors::kNumericOverflow);
  return n;
}

}  // namespace

ColumnType TypeFromDeclared(std::string_view declared) {
  std::string text = FoldCase(Trim(declared));
  std::string base = text;
  int size = -1;
  size_t open = text.find('(');
  if (open != std::string::npos) {
    base = Trim(text.substr(0, open));
    size_t close = text.find(')', open);
    // Without a closing parenthesis the rest of the text is read: "varchar(50" still gives 50.
    std::optional<Number> n = ParseNumberText(text.substr(open + 1, close == std::string::npos
                                                                       ? std::string::npos
                                                                       : close - open - 1));
    // Zero, a negative, a fraction or a number beyond int leaves size at -1, as if none were
    // declared; the cast below cannot overflow.
    if (n && n->is_integer && n->integer > 0 && n->integer <= std::numeric_limits<int>::max()) {
      size = static_cast<int>(n->integer);
    }
  }
  auto is = [&](std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return base == n; });
  };
  if (is({"smallint"})) return {FieldType::kInteger, 0};
  if (is({"integer", "int", "long"})) return {FieldType::kLong, 0};
  if (is({"varchar", "char", "nvarchar", "nchar"})) return {FieldType::kText, size > 0 ? size : 255};
  // TEXT(40) is a bounded text; a bare TEXT becomes a memo, without the 255 default of VARCHAR.
  if (is({"text"})) return size > 0 ? ColumnType{FieldType::kText, size} : ColumnType{FieldType::kMemo, 0};
  if (is({"memo", "longtext", "clob"})) return {FieldType::kMemo, 0};
  if (is({"blob", "longbinary"})) return {FieldType::kLongBinary, 0};
  if (is({"double", "real", "float", "double precision"})) return {FieldType::kDouble, 0};
  if (is({"boolean", "bit", "yesno"})) return {FieldType::kBoolean, 0};
  if (is({"datetime", "date"})) return {FieldType::kDate, 0};
  if (is({"byte", "tinyint"})) return {FieldType::kByte, 0};
  return {FieldType::kUnknown, 0};
}

Value ConformValue(const ColumnType& type, const Value& value) {
  // Must come first: Null fits every type, but AsText and AsInteger would raise 94 for it.
  if (value.IsNull()) return value;
  switch (type.type) {
    case FieldType::kUnknown:
      return value;
    case FieldType::kText:
    case FieldType::kMemo: {
      if (value.IsBytes()) throw EngineError(errors::kTypeConversion);
      std::string text = value.AsText();
      // Only kText is measured: a memo carries size 0, which would refuse every text but an empty
      // one.
      if (type.type == FieldType::kText && CountCharacters(text) > static_cast<size_t>(type.size)) {
        throw EngineError(errors::kFieldTooSmall);
      }
      return Value(std::move(text));
    }
    case FieldType::kByte:
      return Value(WholeNumberInRange(value, 0, 255));
    case FieldType::kInteger:
      return Value(WholeNumberInRange(value, -32768, 32767));
    case FieldType::kLong:
      return Value(WholeNumberInRange(value, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()));
    case FieldType::kBoolean:
      // Any number but zero is stored as 1, so -1 and 0.5 both become 1.
      return Value(value.AsDouble() != 0 ? 1 : 0);
    case FieldType::kDouble:
      return Value(value.AsDouble());
    case FieldType::kDate:
      // Dates are not parsed: a text or number is stored as given.
      if (value.IsBytes()) throw EngineError(errors::kTypeConversion);
      return value;
    case FieldType::kLongBinary:
      // A text is accepted and stored as its bytes; numbers are refused.
      if (value.IsInteger() || value.IsDouble()) throw EngineError(errors::kTypeConversion);
      return Value(value.AsBytes());
  }
  return value;
}

}  // namespace kalimo::detail
