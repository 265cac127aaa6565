// The C library's heap options of the process, set once by the program's main
// before anything is allocated in bulk.
#pragma once

namespace kalimo {

// SQLite takes its page caches from malloc, and each connection fills its own
// (the check, the backup, every query): memory freed by one is kept in the heap
// for the next rather than given back to the kernel and faulted in again page
// by page (about a tenth of a merge's time). A few windows of rows fit under
// the threshold too. The heap never holds more than the peak it reached.
void KeepFreedPagesInTheHeap();

}  // namespace kalimo
