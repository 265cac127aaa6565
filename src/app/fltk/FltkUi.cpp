#include "app/fltk/FltkUi.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include "app/fltk/MainWindow.h"
#include "app/fltk/MessageBox.h"
#include "app/fltk/WindowManager.h"

namespace kalimo {

FltkUi::FltkUi(MainWindow& window, std::string application_title)
    : window_(window), application_title_(std::move(application_title)) {}

void FltkUi::SetLabel(Label label, const std::string& text) { window_.label(label).SetText(text); }

void FltkUi::RepaintLabel(Label label) {
  window_.label(label).redraw();
  Fl::flush();
}

void FltkUi::RepaintWindow() {
  window_.redraw();
  Fl::flush();
}

void FltkUi::ProcessPendingEvents() { Fl::check(); }

void FltkUi::ShowMessage(const std::string& text, const std::optional<std::string>& title,
                         MessageIcon icon) {
  ShowMessageBox(text, title.value_or(application_title_), icon, unloaded_ ? nullptr : &window_);
}

void FltkUi::Beep() { fl_beep(FL_BEEP_DEFAULT); }

void FltkUi::SetPointer(Pointer pointer) {
  switch (pointer) {
    case Pointer::kDefault:
      window_.cursor(FL_CURSOR_DEFAULT);
      break;
    case Pointer::kHourglass:
      window_.cursor(FL_CURSOR_WAIT);
      break;
  }
  Fl::flush();
}

void FltkUi::SetWindowPos(ZOrder placement, int, int, int, int) {
  // The place and size handed in are the window's own: only the z-order
  // changes, and the window is shown.
  if (unloaded_) return;
  if (!window_.shown()) window_.show();
  SetAbove(window_, placement == ZOrder::kTopmost);
  Fl::flush();
}

double FltkUi::TwipsPerPixelX() const { return window_.twips_per_pixel_x(); }

double FltkUi::TwipsPerPixelY() const { return window_.twips_per_pixel_y(); }

WindowTwips FltkUi::WindowGeometry() const {
  const FrameExtents frame = GetFrameExtents(window_);
  const double tx = window_.twips_per_pixel_x();
  const double ty = window_.twips_per_pixel_y();
  return {(window_.x() - frame.left) * tx, (window_.y() - frame.top) * ty,
          (window_.w() + frame.left + frame.right) * tx,
          (window_.h() + frame.top + frame.bottom) * ty};
}

void FltkUi::Unload() {
  unloaded_ = true;
  window_.hide();
  Fl::flush();
}

}  // namespace kalimo
