#include "app/fltk/WindowFrontEnd.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

#include "app/BoxLabelsUi.h"
#include "app/TerminalText.h"
#include "app/WindowClass.h"
#include "app/WindowLayout.h"
#include "app/fltk/FltkUi.h"
#include "app/fltk/MainWindow.h"
#include "app/fltk/MessageBox.h"
#include "app/fltk/WindowFrontEndParts.h"
#include "app/fltk/WindowManager.h"

namespace kalimo {
namespace {

// Twips per pixel at 96 dots per inch, when the screen tells nothing.
constexpr double kDefaultTwipsPerPixel = 15;

double TwipsPerPixel(float dpi) {
  return dpi > 1 ? TwipsPerPixelFromDpi(dpi) : kDefaultTwipsPerPixel;
}

}  // namespace

void Guarded(FltkUi& ui, std::exception_ptr& escaped, const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    escaped = std::current_exception();
    ui.Unload();
  }
}

ScreenTwips OpenScreen() {
  // Before any window is shown: the boxes take the class too.
  Fl_Window::default_xclass(kWindowClass);
  fl_open_display();
  float dpi_x = 0, dpi_y = 0;
  Fl::screen_dpi(dpi_x, dpi_y, 0);
  return {TwipsPerPixel(dpi_x), TwipsPerPixel(dpi_y)};
}

void ShowRestoreHint(const MainForm& form) {
  if (!form.CopyAfterFailure()) return;
  ShowMessageBox(kRestoreHintText, kRestoreTitle, MessageIcon::kNone, nullptr);
}

bool DisplayAvailable(std::chrono::milliseconds timeout) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  // A server that takes the connection and never answers would hold
  // XOpenDisplay for ever: the attempt is made by a child, given `timeout`.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    Display* display = XOpenDisplay(nullptr);
    _exit(display != nullptr ? 0 : 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::cerr << "kalimo-update : l'écran " << VisibleText(name) << " ne répond pas depuis "
            << timeout.count() / 1000 << " secondes ; la console est utilisée.\n";
  return false;
}

int RunWindowFrontEnd(MainFormOptions options) {
  const ScreenTwips screen = OpenScreen();
  MainWindow window(screen.x, screen.y);
  FltkUi ui(window, options.settings.application_title);
  BoxLabelsUi box_labels(ui);
  MainForm form(box_labels, std::move(options));
  std::exception_ptr escaped;

  // Clicks reach the model, which sets them aside while a run is under way.
  window.on_bouton_ok = [&] { Guarded(ui, escaped, [&] { form.BoutonOK_Click(); }); };
  window.on_bouton_annuler = [&] { Guarded(ui, escaped, [&] { form.BoutonAnnuler_Click(); }); };
  // The close box is the cancel button while the window waits, and nothing
  // while a run is under way (the stages must not lose their window).
  window.on_close = [&] {
    if (form.RunUnderWay()) return;
    Guarded(ui, escaped, [&] { form.BoutonAnnuler_Click(); });
  };

  form.Load();
  window.CenterOnScreen();
  window.show();
  SetDialogFrame(window);
  window.bouton_ok().take_focus();
  // Activation follows the show at once: no click is handled before the
  // start-up checks have run (their boxes hold the window's input).
  Fl::flush();
  Guarded(ui, escaped, [&] { form.Activate(); });
  // With a window manager the frame is known once it has taken the window:
  // centre the outer size.
  if (!ui.Unloaded()) {
    Fl::check();
    const FrameExtents frame = GetFrameExtents(window);
    if (frame.left != 0 || frame.top != 0 || frame.right != 0 || frame.bottom != 0) {
      window.CenterOnScreen();
    }
  }
  while (!ui.Unloaded() && window.shown()) Fl::wait();
  window.hide();
  Fl::flush();
  if (escaped) std::rethrow_exception(escaped);
  ShowRestoreHint(form);
  // The window is gone: the report's fault goes where the program's own do.
  if (form.HistoryProblem()) std::cerr << VisibleText(*form.HistoryProblem()) << '\n';
  if (form.ReportProblem()) std::cerr << VisibleText(*form.ReportProblem()) << '\n';
  return form.ExitStatus();
}

}  // namespace kalimo
