/*
 * Turns a text into a Number in three stages: trim blanks and a plus sign, check the whole shape
 * by hand, then convert with from_chars. A fraction or exponent selects a double, even for "1.0".
 */
#include "catalogue/detail/ParseNumberText.h"

#include <cctype>
#include <charconv>
#include <string>

namespace kalimo::detail {

std::optional<Number> ParseNumberText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string s(text.substr(begin, end - begin));
  // from_chars rejects a leading plus, so it is dropped here.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return std::nullopt;

  // Shape check first: from_chars would accept "inf", "nan" and hex forms.
  size_t i = 0;
  if (s[i] == '-') ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  bool whole = true;
  if (i < s.size() && s[i] == '.') {
    whole = false;
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // Digits on both sides of the point count together: "5." and ".5" pass, "-" and "." do not.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    whole = false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;

  Number n;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (whole) {
    auto r = std::from_chars(first, last, n.integer);
    if (r.ec == std::errc() && r.ptr == last) return n;
  }
  // A whole text also gets here when it overflows, such as 9223372036854775808; a text beyond a
  // double's range, such as 1e999, yields nothing.
  n.is_integer = false;
  auto r = std::from_chars(first, last, n.real);
  if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
  return n;
}

}  // namespace kalimo::detail
