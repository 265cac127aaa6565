// Where the running program lies: the release database and the tool's
// settings are read beside it.
#pragma once

#include <string>

namespace kalimo {

// The folder of the running executable, without a trailing '/' (except for
// the root folder). Throws std::system_error when /proc/self/exe cannot be read.
std::string ExecutableDirectory();

}  // namespace kalimo
