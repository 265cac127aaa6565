// The file version of an executable, read from the version resource of its
// PE image (32- or 64-bit) by our own parser of the resource directory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kalimo {

// dwFileVersionMS of the file's fixed version information as a signed 32-bit
// number (major version in the high half, minor in the low half), or nothing
// for a missing, unreadable, malformed file or one without version
// information. Every offset in the file is checked; no input makes it read
// outside the file.
std::optional<std::int32_t> GetExeVersion(const std::string& path);

// The same, over an image already in memory.
std::optional<std::int32_t> ReadExeVersion(std::span<const unsigned char> image);

}  // namespace kalimo
