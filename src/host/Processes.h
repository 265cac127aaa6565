// Running-process detection over /proc.
//
// A process's executable file name is the last part of its command line's
// first word (after the last '/' or '\'), else of its exe link, else its comm
// name. Names compare upper-cased (TextCase.h), accented letters included.
#pragma once

#include <string>

namespace kalimo {

// The number of running processes whose executable file name equals `name`,
// letter case ignored; 0 when there is none or the list cannot be read.
int CountRunningProcesses(const std::string& name);

}  // namespace kalimo
