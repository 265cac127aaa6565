// Text encodings met in host files: UTF-8 and the Western code page
// Windows-1252 that the host application writes its configuration in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalimo {

// The code point of the UTF-8 sequence at `text[at]` and its length in bytes,
// or nothing when the bytes there are not a valid, shortest-form sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length);

void AppendUtf8(std::string& out, char32_t c);

// True when the whole of `text` is valid UTF-8 (pure ASCII included).
bool IsValidUtf8(std::string_view text);

// `text` read as Windows-1252, written as UTF-8. The five bytes the code page
// leaves undefined become the control characters of the same number.
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace kalimo
