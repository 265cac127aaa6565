/*
 * Decodes, encodes, checks and measures UTF-8. DecodeUtf8 is the one judge of what is valid, and
 * the checking and counting functions step through the text by the length it gives. Where it
 * refuses a byte, counting takes that byte as one character, so damaged text can still be
 * measured; IsValidUtf8 stops there instead.
 */
#include "host/Utf8.h"

namespace kalimo {
namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of the sequence `lead` starts and the bits it gives; nothing
// for a byte that starts none.
std::optional<Utf8Sequence> Lead(unsigned char lead) {
  if (lead < 0x80) return Utf8Sequence{lead, 1};
  // C0 and C1 are left out because they could only start overlong forms of ASCII, and F5 and above
  // because they would pass 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return Utf8Sequence{static_cast<char32_t>(lead & 0x1F), 2};
  if (lead >= 0xE0 && lead <= 0xEF) return Utf8Sequence{static_cast<char32_t>(lead & 0x0F), 3};
  if (lead >= 0xF0 && lead <= 0xF4) return Utf8Sequence{static_cast<char32_t>(lead & 0x07), 4};
  return std::nullopt;
}

// The length of the character at `text[at]`: its sequence's, or 1.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const std::optional<Utf8Sequence> sequence = DecodeUtf8(text, at);
  return sequence ? sequence->length : 1;
}

}  // namespace

std::optional<Utf8Sequence> DecodeUtf8(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  std::optional<Utf8Sequence> sequence = Lead(static_cast<unsigned char>(text[at]));
  // The length is checked before the loop, which reads the following bytes without a bounds test
  // of its own.
  if (!sequence || text.size() - at < sequence->length) return std::nullopt;
  for (std::size_t i = 1; i < sequence->length; ++i) {
    if (!IsContinuation(text[at + i])) return std::nullopt;
    // Each following byte adds six bits: for C3 A9 the lead gives 3, and 3 << 6 | 0x29 is 0xE9, é.
    sequence->code = (sequence->code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  const char32_t code = sequence->code;
  // E0 80 80 would decode to 0, which needs one byte only. Two-byte sequences need no such test,
  // since Lead starts them at C2.
  const bool overlong = (sequence->length == 3 && code < 0x800) ||
                        (sequence->length == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return std::nullopt;
  return sequence;
}

// The code point is not checked: a surrogate would be written as three bytes that DecodeUtf8
// refuses.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<Utf8Sequence> sequence = DecodeUtf8(text, at);
    if (!sequence) return false;
    at += sequence->length;
  }
  return true;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  // CharacterLength is at least 1, so the walk ends on damaged text too.
  for (std::size_t at = 0; at < text.size(); at += CharacterLength(text, at)) ++count;
  return count;
}

std::size_t FirstCharactersLength(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  // A text with fewer characters than asked for gives its whole length.
  for (std::size_t n = 0; n < characters && at < text.size(); ++n) at += CharacterLength(text, at);
  return at;
}

std::size_t Utf8CutPoint(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text.size();
  // The cut moves back to the start of the character it would split: in "aé" (61 C3 A9) a limit of
  // 2 falls on A9 and becomes 1, leaving "a".
  std::size_t cut = bytes;
  while (cut > 0 && IsContinuation(text[cut])) --cut;
  return cut;
}

}  // namespace kalimo
