// The X side of the window tests: a private Xvfb server (1280 × 1024, 96
// dots per inch, so 15 twips make one pixel), and the real input, query and
// screenshot tools run against it (xdotool, ImageMagick's import and convert).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalimo::testing {

// True when Xvfb, xdotool, import and /usr/bin/convert are installed.
bool XToolsInstalled();

// One Xvfb server for the whole test program, started on a free display on
// first use and stopped at exit; DISPLAY of this process names it.
const std::string& SharedXDisplay();

// Runs a command (no shell) and returns its standard output.
std::string Capture(const std::vector<std::string>& command);

// The first visible window whose name matches `pattern` (a regular
// expression of xdotool), waiting up to `timeout`.
std::optional<std::string> WaitForWindow(const std::string& pattern,
                                         std::chrono::milliseconds timeout);
// The visible windows whose name matches `pattern`, now ("." for every
// named window; ".*" would also match the nameless root window).
std::vector<std::string> VisibleWindows(const std::string& pattern);
// A visible window other than `except` (a message box over the main window).
std::optional<std::string> WaitForOtherWindow(const std::string& except,
                                              std::chrono::milliseconds timeout);
std::string WindowName(const std::string& window);
std::string FocusedWindow();
// Waits until a window that matched goes away.
bool WaitUntilGone(const std::string& window, std::chrono::milliseconds timeout);
// A real click (pointer moved, button pressed and released) inside `window`.
void Click(const std::string& window, int x, int y);
// A real key press for the window that has the keyboard focus.
void PressKey(const std::string& key);
// A real key press sent to `window` (a dialog of another toolkit that the
// missing window manager never focused).
void PressKeyIn(const std::string& window, const std::string& key);
// What the window manager's close box sends: WM_DELETE_WINDOW.
void SendCloseRequest(const std::string& window);
// What the window says in words (its _KALIMO_TEXT property, UTF-8); empty
// when it has none.
std::string WindowText(const std::string& window);
// The instance and class of WM_CLASS, "instance/class".
std::string WindowClass(const std::string& window);
// Waits until the window has words and they contain `part`; its last words
// either way.
std::string WaitForText(const std::string& window, const std::string& part,
                        std::chrono::milliseconds timeout);
// The atoms of a window's _NET_WM_STATE, by name.
std::vector<std::string> WindowStates(const std::string& window);
// Waits until the window's _NET_WM_STATE holds `state`; its states either way.
std::vector<std::string> WaitForState(const std::string& window, const std::string& state,
                                      std::chrono::milliseconds timeout);

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};
std::string ToString(const Rgb& colour);

// The pixels of a window's client area, read back from the server.
class Screenshot {
 public:
  // Also keeps the picture as a PNG file when `png_path` is given.
  static Screenshot Take(const std::string& window, const std::string& png_path = "");

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb At(int x, int y) const;
  // How many pixels of the rectangle have exactly this colour.
  int Count(int x, int y, int w, int h, const Rgb& colour) const;
  // True when the rectangle is pixel for pixel the same in both pictures.
  bool SameArea(const Screenshot& other, int x, int y, int w, int h) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace kalimo::testing
