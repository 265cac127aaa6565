// The headless front-end: the window's life on a text stream. The start
// question is answered by Enter (start) or "n" / the end of input (cancel).
#pragma once

#include <istream>
#include <ostream>

#include "app/MainForm.h"

namespace kalimo {

// Loads the window's model, runs the start-up checks, asks the start
// question unless `start_without_asking`, and returns the exit status.
int RunConsoleFrontEnd(MainFormOptions options, bool start_without_asking, std::istream& in,
                       std::ostream& out, bool terminal);

}  // namespace kalimo
