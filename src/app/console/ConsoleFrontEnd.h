// The headless front-end: the window's life on text streams. The start
// question "Démarrer la mise à jour ? [O/n]" is answered by Enter, o, oui,
// y or yes (start) or n, non, no or the end of input (cancel); anything else
// asks again.
#pragma once

#include <istream>
#include <ostream>

#include "app/MainForm.h"

namespace kalimo {

struct ConsoleStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;  // the boxes that report a fault
  bool input_is_terminal = false;
  bool output_is_terminal = false;
};

// Loads the window's model, runs the start-up checks, asks the start
// question unless `start_without_asking`, and returns the exit status.
int RunConsoleFrontEnd(MainFormOptions options, bool start_without_asking,
                       const ConsoleStreams& streams);

}  // namespace kalimo
