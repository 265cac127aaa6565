/*
 * Tells the X window manager how to treat a window, by writing window properties and sending
 * client messages to the root window, and reads back what such properties say. A state change goes
 * through SetState, which edits the property and, with a manager running and the window visible,
 * also sends a message for each state. The functions that take an Fl_Window do nothing, or return
 * an empty or false result, while it has no X window, so call them after show().
 */
#include "app/fltk/WindowManager.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace kalimo {
namespace {

constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;

// False creates a name the server does not know yet, so the atom can be used for writing too.
Atom Intern(const char* name) { return XInternAtom(fl_display, name, False); }

// Reads a property of 32-bit items (atoms, cardinals, windows).
std::vector<unsigned long> ReadLongs(Window window, Atom property, Atom type) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // Reads at most 64 items from the start. A failed call, a missing property or one of another
  // format gives an empty vector, which callers take as not set.
  if (XGetWindowProperty(fl_display, window, property, 0, 64, False, type, &actual_type,
                         &actual_format, &count, &remaining, &data) == Success &&
      data != nullptr) {
    if (actual_format == 32) {
      // Xlib hands 32-bit items as longs.
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      values.assign(items, items + count);
    }
    XFree(data);
  }
  return values;
}

void WriteAtoms(Window window, Atom property, const std::vector<unsigned long>& atoms) {
  // Format 32 means an array of C longs on the client side, 8 bytes each on 64-bit Linux, so the
  // vector must not become one of 32-bit integers.
  XChangeProperty(fl_display, window, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
}

// Adds or removes states in the _NET_WM_STATE property itself: what the
// manager reads when it maps a window, and all there is without a manager.
void EditStateProperty(Window window, const std::vector<Atom>& states, bool add) {
  const Atom net_wm_state = Intern("_NET_WM_STATE");
  // The whole property is replaced below, so the present states are read first to keep those set
  // by others. Adding a state already there changes nothing, as does removing one that is missing.
  std::vector<unsigned long> current = ReadLongs(window, net_wm_state, XA_ATOM);
  for (Atom state : states) {
    auto found = std::find(current.begin(), current.end(), state);
    if (add && found == current.end()) current.push_back(state);
    if (!add && found != current.end()) current.erase(found);
  }
  WriteAtoms(window, net_wm_state, current);
}

// Asks a running manager to change the state of a mapped window.
void SendStateMessage(Window window, Atom state, bool add) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = Intern("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? kNetWmStateAdd : kNetWmStateRemove;
  event.xclient.data.l[1] = static_cast<long>(state);
  event.xclient.data.l[3] = 1;  // source: an application
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

void SetState(Fl_Window& window, const std::vector<Atom>& states, bool add) {
  const Window xid = fl_xid(&window);
  if (xid == 0) return;
  // The property comes first and is enough for a window not yet mapped; a mapped one needs the
  // message, because a manager does not take state changes from the property any more.
  EditStateProperty(xid, states, add);
  if (WindowManagerRunning() && window.visible()) {
    for (Atom state : states) SendStateMessage(xid, state, add);
  }
}

}  // namespace

bool WindowManagerRunning() {
  fl_open_display();
  const Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
  const std::vector<unsigned long> root_check =
      ReadLongs(RootWindow(fl_display, fl_screen), check, XA_WINDOW);
  if (root_check.size() != 1) return false;
  // The manager's own window names itself, else the root property is stale.
  const std::vector<unsigned long> child_check = ReadLongs(root_check[0], check, XA_WINDOW);
  // Both windows must hold the same id: a root property of 0x400001 counts only if window 0x400001
  // names 0x400001 too.
  return child_check.size() == 1 && child_check[0] == root_check[0];
}

void SetDialogFrame(Fl_Window& window, bool resizable) {
  const Window xid = fl_xid(&window);
  if (xid == 0) return;
  WriteAtoms(xid, Intern("_NET_WM_WINDOW_TYPE"), {Intern("_NET_WM_WINDOW_TYPE_DIALOG")});
  // Motif hints: flags functions|decorations; the "all" bit turns the other
  // bits into exclusions: no minimize or maximize, no resize unless asked.
  constexpr long kFunctionsAllBut = 1, kResize = 2, kMinimize = 8, kMaximize = 16;
  constexpr long kDecorAllBut = 1, kResizeHandle = 4, kMinimizeButton = 32, kMaximizeButton = 64;
  const long no_resize = resizable ? 0 : kResize;
  const long no_handles = resizable ? 0 : kResizeHandle;
  // Fixed size gives functions 1|2|8|16 = 27 and decorations 1|4|32|64 = 101; resizable gives 25
  // and 97. The first item says that these two fields are set.
  long motif[5] = {1 | 2, kFunctionsAllBut | no_resize | kMinimize | kMaximize,
                   kDecorAllBut | no_handles | kMinimizeButton | kMaximizeButton, 0, 0};
  const Atom motif_hints = Intern("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motif_hints, motif_hints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  SetState(window, {Intern("_NET_WM_STATE_SKIP_TASKBAR")}, true);
}

void PublishText(Fl_Window& window, const std::string& text) {
  const Window xid = fl_xid(&window);
  if (xid == 0) return;
  // Format 8 counts bytes, so the size is that of the UTF-8 text without a closing zero.
  XChangeProperty(fl_display, xid, Intern("_KALIMO_TEXT"), Intern("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
}

void SetMessageBoxState(Fl_Window& window) {
  SetState(window,
           {Intern("_NET_WM_STATE_MODAL"), Intern("_NET_WM_STATE_SKIP_TASKBAR"),
            Intern("_NET_WM_STATE_ABOVE")},
           true);
}

void SetAbove(Fl_Window& window, bool above) {
  SetState(window, {Intern("_NET_WM_STATE_ABOVE")}, above);
  // Raising at once also works without a manager; nothing is lowered here when the state is taken
  // away.
  if (above && fl_xid(&window) != 0) XRaiseWindow(fl_display, fl_xid(&window));
}

bool IsAbove(const Fl_Window& window) {
  const Window xid = fl_xid(&window);
  if (xid == 0) return false;
  const std::vector<unsigned long> states = ReadLongs(xid, Intern("_NET_WM_STATE"), XA_ATOM);
  return std::find(states.begin(), states.end(), Intern("_NET_WM_STATE_ABOVE")) != states.end();
}

FrameExtents GetFrameExtents(const Fl_Window& window) {
  const Window xid = fl_xid(&window);
  if (xid == 0) return {};
  const std::vector<unsigned long> extents =
      ReadLongs(xid, Intern("_NET_FRAME_EXTENTS"), XA_CARDINAL);
  // A manager that does not publish the four widths leaves the result empty.
  if (extents.size() != 4) return {};
  return {static_cast<int>(extents[0]), static_cast<int>(extents[1]),
          static_cast<int>(extents[2]), static_cast<int>(extents[3])};
}

void GiveFocus(Fl_Window& window) {
  const Window xid = fl_xid(&window);
  if (xid == 0) return;
  if (WindowManagerRunning()) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // source: an application
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &event);
  } else {
    XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
  }
  // Sends the buffered request now, without waiting for the next pass of the event loop.
  XFlush(fl_display);
}

}  // namespace kalimo
