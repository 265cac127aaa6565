// Text from files (settings, paths, database values) made safe to write to a
// terminal: control characters and bytes that are not UTF-8 would otherwise
// drive the terminal (escape sequences rewrite its title, clear it, move the
// cursor). They are shown as visible escapes instead; every valid printable
// character, accented letters included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace kalimo {

enum class LineBreaks { kKeep, kEscape };

// `text` with each C0 control (tab and, with kKeep, line feed apart), DEL and
// each invalid UTF-8 byte written as \xNN, and each C1 control and each
// bidirectional mark, embedding, override or isolate as \uNNNN.
std::string VisibleText(std::string_view text, LineBreaks line_breaks = LineBreaks::kEscape);

}  // namespace kalimo
