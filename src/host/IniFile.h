// Reading the host configuration file, a Windows profile file.
#pragma once

#include <string>
#include <string_view>

namespace kalimo {

// The value of `key` in `[section]` of the file at `path`, or the empty text
// when the file, section or key is missing. Sections and keys compare without
// regard to case, the first match wins, values are cut to 254 characters.
std::string ReadIniValue(const std::string& path, const std::string& section,
                         const std::string& key);

// The part of `text` before its first NUL character, or all of it.
std::string CutAtNul(std::string_view text);

}  // namespace kalimo
