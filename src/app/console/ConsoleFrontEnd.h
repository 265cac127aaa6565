// The headless front-end: the window's life on text streams. The start
// question "Démarrer la mise à jour ? [O/n]" is answered by Enter, o, oui,
// y or yes (start) or n, non, no or the end of input (cancel); anything else
// asks again.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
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

enum class ConsoleTask {
  kUpdate,   // the update run (or, with MainFormOptions::dry_run, its trial on a copy)
  kRestore,  // a copy of the catalogue put back
};

// Loads the window's model, runs the start-up checks, tells where the
// catalogue stands, asks the start question (or, for a restore, lists the
// copies and asks to put back `restore_copy`, 1 for the first listed, by
// default the original) unless `start_without_asking`, and returns the exit
// status.
int RunConsoleFrontEnd(MainFormOptions options, ConsoleTask task, bool start_without_asking,
                       const ConsoleStreams& streams,
                       std::optional<std::size_t> restore_copy = std::nullopt);

}  // namespace kalimo
