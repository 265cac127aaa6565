// The desktop window front-end: the FLTK window of MainForm. This header is
// free of FLTK so main.cpp can include it; everything FLTK stays in app/fltk.
#pragma once

#include "app/MainForm.h"

namespace kalimo {

// True when an X display can be opened (DISPLAY set and the server answers).
bool DisplayAvailable();

// Opens the window, runs it until it is unloaded and returns ExitStatus of
// its outcome (0 completed, 1 failure or refusal, 3 cancelled). An error that
// escaped the update run is rethrown after the window has closed.
int RunWindowFrontEnd(MainFormOptions options);

}  // namespace kalimo
