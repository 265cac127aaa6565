// Running-process detection.
#pragma once

#include <string>

namespace kalimo {

// The number of running processes whose executable file name equals `name`,
// letter case ignored; 0 when there is none or the list cannot be read.
int CountRunningProcesses(const std::string& name);

}  // namespace kalimo
