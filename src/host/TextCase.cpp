/*
 * Folds case by decoding one UTF-8 sequence at a time, mapping its code point and encoding the
 * result again. The mapping is fixed in the code, so the process locale has no effect on it.
 */
#include "host/TextCase.h"

#include <cstdint>
#include <optional>

#include "host/Utf8.h"

namespace kalimo {
namespace {

// For example é (0xE9) gives É (0xC9).
char32_t UpperCodePoint(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  // à..þ map to À..Þ, except the division sign in their midst.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  switch (c) {
    case 0xFF:
      return 0x178;  // ÿ
    case 0x153:
      return 0x152;  // œ
    case 0x161:
      return 0x160;  // š
    case 0x17E:
      return 0x17D;  // ž
    default:
      return c;
  }
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::optional<Utf8Sequence> sequence = DecodeUtf8(text, i);
    if (!sequence) {
      // Copying a single byte keeps the loop moving and lets decoding resume at the very next one.
      out += text[i++];
      continue;
    }
    AppendUtf8(out, UpperCodePoint(sequence->code));
    i += sequence->length;
  }
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return UpperCase(a) == UpperCase(b);
}

}  // namespace kalimo
