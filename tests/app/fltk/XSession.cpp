/*
 * Drives windows on an X server of the test program's own and reads back what they show.
 * SharedXDisplay() starts the server and sets DISPLAY, which the Xlib connections here depend on,
 * so it has to be called first. Input, window searches and pictures go through command-line tools
 * run by Capture(), while properties and close requests use a short-lived Xlib connection for each
 * call. Windows are passed around as the decimal id strings that xdotool prints. The waiting
 * functions poll every 50 ms up to a steady-clock deadline.
 */
#include "XSession.h"

#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kalimo::testing {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kImport = "/usr/bin/import";
// Another "convert" may come first on the PATH; ImageMagick's is this one.
constexpr const char* kConvert = "/usr/bin/convert";

// Started by hand rather than by the shared launcher: the server must die with
// the test program (PR_SET_PDEATHSIG) and hand back its display through a pipe.
class XvfbServer {
 public:
  XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // The server goes with the test program, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      // The write end stays open across exec, so the server can be told its descriptor number.
      const std::string fd = std::to_string(fds[1]);
      // -displayfd: the server picks a free display and writes its number.
      // -noreset: by default the server resets whenever its last client
      // leaves, refusing connections and destroying windows meanwhile.
      execl(kXvfb, kXvfb, "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-dpi",
            "96", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
      // the parent, and closing the pipe this way lets the parent see end of file.
      _exit(127);
    }
    // The parent must drop its own copy of the write end, or read() would never report end of file
    // after the child dies.
    close(fds[1]);
    std::string number;
    // The number ends with a newline: "99\n" becomes display ":99". The 15 seconds apply to each
    // byte, not to the whole start.
    pollfd ready{fds[0], POLLIN, 0};
    char c;
    while (poll(&ready, 1, 15000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~XvfbServer() {
    // kill() with a pid of -1 would signal every process this one may signal, so the unset value
    // must not get there.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waits for the server to end, which also reaps the child.
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace

bool XToolsInstalled() {
  for (const char* tool : {kXvfb, kXdotool, kImport, kConvert}) {
    if (access(tool, X_OK) != 0) return false;
  }
  return true;
}

const std::string& SharedXDisplay() {
  // Built on the first call and destroyed at normal exit. If the constructor throws, the next call
  // tries again.
  static XvfbServer server;
  return server.display();
}

std::string Capture(const std::vector<std::string>& command) {
  // The command needs at least the program's path as its first element; an empty vector is not
  // allowed.
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  return RunProcess(command.front(), arguments, CurrentEnvironment()).out;
}

std::vector<std::string> VisibleWindows(const std::string& pattern) {
  std::istringstream lines(
      Capture({kXdotool, "search", "--onlyvisible", "--name", pattern}));
  std::vector<std::string> windows;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) windows.push_back(line);
  }
  return windows;
}

std::optional<std::string> WaitForWindow(const std::string& pattern,
                                         std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The search runs before the clock is checked, so even a zero timeout looks once.
  do {
    std::vector<std::string> windows = VisibleWindows(pattern);
    if (!windows.empty()) return windows.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::optional<std::string> WaitForOtherWindow(const std::string& except,
                                              std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    for (const std::string& window : VisibleWindows(".")) {
      // Ids are compared as text, so `except` must be in xdotool's decimal form: "4194307"
      // matches, "0x400003" does not, though both mean the same window.
      if (window != except) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

bool WaitUntilGone(const std::string& window, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::vector<std::string> windows = VisibleWindows(".");
    // Gone means absent from the visible named windows, so a window that is merely unmapped counts
    // too.
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::string WindowName(const std::string& window) {
  std::string name = Capture({kXdotool, "getwindowname", window});
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::string FocusedWindow() {
  std::string focus = Capture({kXdotool, "getwindowfocus"});
  if (!focus.empty() && focus.back() == '\n') focus.pop_back();
  return focus;
}

void Click(const std::string& window, int x, int y) {
  Capture({kXdotool, "mousemove", "--window", window, std::to_string(x), std::to_string(y),
           "click", "1"});
}

void PressKey(const std::string& key) { Capture({kXdotool, "key", key}); }

void PressKeyIn(const std::string& window, const std::string& key) {
  // Naming the window leaves the keyboard focus out of it, unlike PressKey().
  Capture({kXdotool, "key", "--window", window, key});
}

namespace {

// A connection of the test's own to the server, closed with the object.
class XConnection {
 public:
  XConnection() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error("no X display");
  }
  ~XConnection() { XCloseDisplay(display_); }
  // A copy would close the same display twice.
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

// Reads decimal only: "0x400003" would stop at the x and give 0, and an empty string throws.
Window ToWindow(const std::string& window) { return std::stoul(window); }

}  // namespace

void SendCloseRequest(const std::string& window) {
  XConnection x;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = ToWindow(window);
  event.xclient.message_type = XInternAtom(x.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.get(), "WM_DELETE_WINDOW", False));
  // With no event mask and no propagation, the event goes to the client that created the window.
  XSendEvent(x.get(), ToWindow(window), False, NoEventMask, &event);
  // Returns once the server has handled the request, not once the program has reacted; callers
  // still have to wait for the window to go.
  XSync(x.get(), False);
}

namespace {

// A window may go while it is read: its property is then simply missing.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A property's bytes as they stand on the server.
std::string PropertyBytes(const std::string& window, const char* property, Atom type) {
  XConnection x;
  // Xlib's default handler ends the program on an error such as BadWindow.
  XSetErrorHandler(IgnoreXErrors);
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // Type 0 stands for UTF8_STRING, which has no predefined atom and must be looked up on the
  // server.
  const Atom wanted = type != 0 ? type : XInternAtom(x.get(), "UTF8_STRING", False);
  // The length counts 32-bit units, so 1 << 20 reads up to 4 MiB. A property of another type than
  // `wanted` yields no items and so an empty string.
  XGetWindowProperty(x.get(), ToWindow(window), XInternAtom(x.get(), property, False), 0,
                     1 << 20, False, wanted, &actual, &format, &count, &remaining, &data);
  XSync(x.get(), False);
  if (data == nullptr) return "";
  // `count` is in items, which are bytes only at format 8; other formats give an empty string.
  std::string bytes(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
  XFree(data);
  return bytes;
}

}  // namespace

std::string WindowText(const std::string& window) {
  return PropertyBytes(window, "_KALIMO_TEXT", 0);
}

std::string WindowClass(const std::string& window) {
  std::string bytes = PropertyBytes(window, "WM_CLASS", XA_STRING);
  // Two strings, each ended by a null byte.
  const std::size_t end = bytes.find('\0');
  if (end == std::string::npos) return bytes;
  // For "kalimo\0Kalimo\0", `end` is 6 and the rest is "Kalimo\0"; without its last null byte the
  // result is "kalimo/Kalimo".
  std::string second = bytes.substr(end + 1);
  if (!second.empty() && second.back() == '\0') second.pop_back();
  return bytes.substr(0, end) + "/" + second;
}

std::string WaitForText(const std::string& window, const std::string& part,
                        std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string text = WindowText(window);
  // The test for empty text matters when `part` is empty: find("") succeeds even in an empty
  // string, and the wait would end before the window had any words.
  while ((text.empty() || text.find(part) == std::string::npos) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = WindowText(window);
  }
  return text;
}

std::vector<std::string> WindowStates(const std::string& window) {
  XConnection x;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  XGetWindowProperty(x.get(), ToWindow(window), XInternAtom(x.get(), "_NET_WM_STATE", False), 0,
                     32, False, XA_ATOM, &type, &format, &count, &remaining, &data);
  if (data == nullptr) return names;
  // Xlib hands over format 32 items as an array of longs, even where a long has 64 bits. Atom is
  // an unsigned long, so the cast fits.
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    char* name = XGetAtomName(x.get(), atoms[i]);
    names.emplace_back(name);
    XFree(name);
  }
  XFree(data);
  return names;
}

std::vector<std::string> WaitForState(const std::string& window, const std::string& state,
                                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Read once before the loop, so a zero timeout still returns the current states.
  std::vector<std::string> states = WindowStates(window);
  while (std::find(states.begin(), states.end(), state) == states.end() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    states = WindowStates(window);
  }
  return states;
}

std::string ToString(const Rgb& colour) {
  return "RGB(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
         std::to_string(colour.b) + ")";
}

Screenshot Screenshot::Take(const std::string& window, const std::string& png_path) {
  std::string path = png_path;
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() /
            ("kalimo-shot-" + std::to_string(getpid()) + ".png"))
               .string();
  }
  Capture({kImport, "-window", window, path});
  const std::string ppm = Capture({kConvert, path, "-depth", "8", "ppm:-"});
  if (png_path.empty()) std::filesystem::remove(path);

  Screenshot shot;
  std::istringstream header(ppm);
  std::string magic;
  int max_value = 0;
  header >> magic >> shot.width_ >> shot.height_ >> max_value;
  // A failed import or convert leaves no valid header and ends here, before tellg() is used, which
  // gives -1 on a failed stream.
  if (magic != "P6" || max_value != 255) throw std::runtime_error("no screenshot of " + window);
  // One whitespace byte separates the header from the pixels. In "P6\n640 480\n255\n" reading
  // stops at offset 14, the last newline, so the pixels start at 15.
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  shot.rgb_.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start), ppm.end());
  // At() indexes without a check and relies on this: a 640 by 480 picture needs 921600 bytes.
  if (shot.rgb_.size() < static_cast<std::size_t>(shot.width_) * shot.height_ * 3) {
    throw std::runtime_error("short screenshot of " + window);
  }
  return shot;
}

Rgb Screenshot::At(int x, int y) const {
  // Rows lie one after another from the top, three bytes a pixel: in a picture 640 wide, (2, 1)
  // starts at (640 + 2) * 3 = 1926. The point must lie inside the picture.
  const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

int Screenshot::Count(int x, int y, int w, int h, const Rgb& colour) const {
  int count = 0;
  // The right and bottom edges are excluded, so a width or height of 0 counts nothing. The
  // rectangle must lie inside the picture.
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      if (At(column, row) == colour) ++count;
    }
  }
  return count;
}

bool Screenshot::SameArea(const Screenshot& other, int x, int y, int w, int h) const {
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      // Each picture uses its own width for the lookup, so sizes may differ as long as both
      // contain the rectangle. An empty rectangle is the same in both.
      if (!(At(column, row) == other.At(column, row))) return false;
    }
  }
  return true;
}

}  // namespace kalimo::testing
