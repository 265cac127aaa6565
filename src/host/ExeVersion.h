// The file version of an executable, read from its version resource.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalimo {

// dwFileVersionMS of the file's fixed version information as a signed 32-bit
// number, or nothing for a missing, unreadable, malformed file or one without
// version information.
std::optional<std::int32_t> GetExeVersion(const std::string& path);

}  // namespace kalimo
