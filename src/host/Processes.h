// Running-process detection over /proc.
//
// A process's executable file name is the last part of its command line's
// first word (after the last '/' or '\'), else of its exe link, else its comm
// name. The first word is read as Windows reads a command line: a quoted
// path, or a path followed by its arguments in one word. A process run by
// Wine's loader (its first word or exe link is wine, wine64,
// wine64-preloader, ...) also goes by its comm name, which Wine sets to the
// Windows program's, and by the names of the loader's arguments. A name
// matches when it is the one looked for or its 8.3 short form
// (KALIMO~1.EXE). Names compare upper-cased (TextCase.h), accented letters
// included.
#pragma once

#include <string>

namespace kalimo {

// The number of running processes whose executable file name equals `name`,
// letter case ignored; 0 when there is none or the list cannot be read.
int CountRunningProcesses(const std::string& name);

// True when `candidate` may be the 8.3 short name Windows made for `name`:
// up to six leading characters of its stem, '~' and a number, then up to
// three of its extension (KALIMO~1.EXE for Kalimo.exe).
bool IsShortNameOf(const std::string& candidate, const std::string& name);

}  // namespace kalimo
