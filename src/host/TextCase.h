// Letter-case folding of UTF-8 texts for names compared without regard to
// case (profile sections and keys, executable file names).
#pragma once

#include <string>
#include <string_view>

namespace kalimo {

// `text` with its lower-case letters made upper-case: ASCII, the accented
// letters of Latin-1 and the four lower-case letters of Windows-1252 beyond it
// (š, œ, ž, ÿ). Letters without a single upper-case form (ß, µ) and bytes
// that are not valid UTF-8 stay as they are.
std::string UpperCase(std::string_view text);

// True when `a` and `b` are equal once both are upper-cased.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kalimo
