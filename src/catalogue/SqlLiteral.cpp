/*
 * Writes a value as SQL text by testing its type in turn; what is neither null, number nor text is
 * written as bytes.
 */
#include "catalogue/SqlLiteral.h"

#include <cstdio>

namespace kalimo {

std::string SqlLiteral(const Value& value) {
  if (value.IsNull()) return "NULL";
  if (value.IsInteger()) return std::to_string(value.AsInteger());
  if (value.IsDouble()) {
    char buffer[40];
    // 17 significant digits read back as the same double: 0.1 becomes 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", value.AsDouble());
    return buffer;
  }
  if (value.IsText()) {
    std::string out = "'";
    for (char c : value.AsText()) {
      if (c == '\'') out += '\'';
      out += c;
    }
    out += '\'';
    return out;
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "X'";
  for (unsigned char b : value.AsBytes()) {
    // The high half goes first, so byte 0x2F becomes 2F.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  out += '\'';
  return out;
}

}  // namespace kalimo
