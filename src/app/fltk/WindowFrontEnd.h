// The desktop window front-end: the FLTK window of MainForm. This header is
// free of FLTK so main.cpp can include it; everything FLTK stays in app/fltk.
#pragma once

#include <chrono>

#include "app/MainForm.h"

namespace kalimo {

// How long a display server is given to answer before the console is used.
inline constexpr std::chrono::milliseconds kDisplayTimeout{5000};

// True when an X display can be opened: DISPLAY set and the server answers
// within `timeout`. A server that does not is told on standard error.
bool DisplayAvailable(std::chrono::milliseconds timeout = kDisplayTimeout);

// Opens the window, runs it until it is unloaded and returns ExitStatus of
// its outcome (0 completed, 1 failure or refusal, 3 cancelled). An error that
// escaped the update run is rethrown after the window has closed.
int RunWindowFrontEnd(MainFormOptions options);

}  // namespace kalimo
