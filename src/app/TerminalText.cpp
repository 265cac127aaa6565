#include "app/TerminalText.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "host/Utf8.h"

namespace kalimo {
namespace {

std::string Escaped(const char* format, unsigned value) {
  char buffer[16];  // room for any unsigned in hex
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// C1 controls (CSI among them) drive the terminal; the bidirectional
// embeddings, overrides and isolates make a line read otherwise than it is.
bool IsHiddenControl(char32_t code) {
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
      out += Escaped("\\u%04x", static_cast<unsigned>(sequence->code));
    } else {
      out += text.substr(0, sequence->length);
    }
    text.remove_prefix(sequence->length);
  }
  return out;
}

}  // namespace kalimo
