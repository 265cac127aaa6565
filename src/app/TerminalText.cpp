#include "app/TerminalText.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace kalimo {
namespace {

std::string Escaped(const char* format, unsigned value) {
  char buffer[16];  // room for any unsigned in hex
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

struct Utf8Sequence {
  std::size_t length;
  std::uint32_t code;
};

// The valid UTF-8 sequence at the start of `text`, if there is one.
std::optional<Utf8Sequence> DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return std::nullopt;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return std::nullopt;
  return Utf8Sequence{length, code};
}

// C1 controls (CSI among them) drive the terminal; the bidirectional
// embeddings, overrides and isolates make a line read otherwise than it is.
bool IsHiddenControl(std::uint32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x200E || code == 0x200F ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string VisibleText(std::string_view text, LineBreaks line_breaks) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto lead = static_cast<std::uint8_t>(text.front());
    if (lead < 0x80) {
      const bool kept = (lead >= 0x20 && lead != 0x7F) || lead == '\t' ||
                        (lead == '\n' && line_breaks == LineBreaks::kKeep);
      out += kept ? std::string(1, static_cast<char>(lead)) : Escaped("\\x%02x", lead);
      text.remove_prefix(1);
      continue;
    }
    const std::optional<Utf8Sequence> sequence = DecodeUtf8(text);
    if (!sequence) {
      out += Escaped("\\x%02x", lead);
      text.remove_prefix(1);
      continue;
    }
    if (IsHiddenControl(sequence->code)) {
      out += Escaped("\\u%04x", sequence->code);
    } else {
      out += text.substr(0, sequence->length);
    }
    text.remove_prefix(sequence->length);
  }
  return out;
}

}  // namespace kalimo
