// What the window asks of the X window manager: a dialog frame without
// minimize and maximize buttons, no task bar entry, the "above" state, the
// frame's extents and the keyboard focus. Without a window manager the
// properties are simply set on the window and nothing else happens.
#pragma once

#include <string>

class Fl_Window;

namespace kalimo {

// True when an EWMH window manager runs on the display.
bool WindowManagerRunning();

// Window type dialog, no minimize/maximize, no resize unless `resizable`,
// not in the task bar. Call right after show(), before events are
// processed, so the manager sees the properties when it maps the window.
void SetDialogFrame(Fl_Window& window, bool resizable = false);

// What the window shows in words, as the UTF-8 property _KALIMO_TEXT of its
// X window: read by the tests through the server (and by xprop), as an
// assistive tool reads a window. Nothing before the window is shown.
void PublishText(Fl_Window& window, const std::string& text);

// Marks a message box as modal and above its owner.
void SetMessageBoxState(Fl_Window& window);

// The "above" state on or off (the topmost z-order of the window).
void SetAbove(Fl_Window& window, bool above);
bool IsAbove(const Fl_Window& window);

// Width of the frame the window manager put around the window, in pixels.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};
FrameExtents GetFrameExtents(const Fl_Window& window);

// Gives the shown window the keyboard focus.
void GiveFocus(Fl_Window& window);

}  // namespace kalimo
