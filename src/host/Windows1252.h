// The Western code page Windows-1252 that the host application writes its
// configuration in, read into UTF-8 (Utf8.h).
#pragma once

#include <string>
#include <string_view>

namespace kalimo {

// `text` read as Windows-1252, written as UTF-8. The five bytes the code page
// leaves undefined become the control characters of the same number.
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace kalimo
