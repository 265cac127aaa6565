#include "app/fltk/FltkUi.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include "app/fltk/LabelledWindow.h"
#include "app/fltk/MessageBox.h"
#include "app/fltk/WindowManager.h"
#include "ui/DisplayText.h"

namespace kalimo {

FltkUi::FltkUi(LabelledWindow& window, std::string application_title, OnUnload on_unload)
    : window_(window), application_title_(std::move(application_title)), on_unload_(on_unload) {}

void FltkUi::SetLabel(Label label, const std::string& text) {
  if (label != Label::kStatus2) {
    PaintWaiting();
    // A new step's caption never stands over the previous step's counter.
    if (label == Label::kStatus1 && text != window_.label(label).text()) ClearCounter();
    window_.label(label).SetText(text);
    return;
  }
  // A profile number or a percentage is followed soon by the next one; the
  // empty text ends a step, and the last value of the step shows before it.
  const bool paced = !text.empty();
  if (!paced) PaintWaiting();
  counter_.reset();
  counter_paced_ = paced;
  counter_text_due_ = false;
  window_.label(label).SetText(text);
}

void FltkUi::ClearCounter() {
  counter_.reset();
  counter_paced_ = false;
  counter_text_due_ = false;
  window_.label(Label::kStatus2).SetText("");
}

void FltkUi::ShowRowCounter(std::int32_t row_number, std::int32_t row_total) {
  const RowCounter next{row_number, row_total};
  const bool paced = next.row < next.total;
  if (!paced || (counter_ && CounterStartsNewStep(*counter_, next))) PaintWaiting();
  counter_ = next;
  counter_paced_ = paced;
  counter_text_due_ = true;
  RepaintLabel(Label::kStatus2);
}

void FltkUi::WriteCounterText() {
  if (!counter_text_due_ || !counter_) return;
  counter_text_due_ = false;
  window_.label(Label::kStatus2)
      .SetText(RowCounterText(static_cast<std::int32_t>(counter_->row),
                              static_cast<std::int32_t>(counter_->total)));
}

void FltkUi::RepaintLabel(Label label) {
  if (label == Label::kStatus2 && counter_paced_) {
    Paint(pacer_.Ask({.counter = true}, FramePacer::Clock::now()));
    return;
  }
  PaintWaiting();
  window_.label(label).redraw();
  Fl::flush();
}

void FltkUi::RepaintWindow() { Paint(pacer_.Ask({.window = true}, FramePacer::Clock::now())); }

void FltkUi::PaintWaiting() {
  // Whatever comes next may paint the window: the counter's last value first.
  WriteCounterText();
  Paint(pacer_.TakeWaiting(FramePacer::Clock::now()));
}

void FltkUi::Paint(RepaintParts parts) {
  if (parts.Any()) WriteCounterText();
  if (parts.window) {
    window_.redraw();
  } else if (parts.counter) {
    window_.label(Label::kStatus2).redraw();
  } else {
    return;
  }
  Fl::flush();
}

void FltkUi::ProcessPendingEvents() {
  // Events Xlib has read already are handled at once; the connection itself
  // is looked at once a millisecond, as a look costs system calls and a busy
  // run asks at every row (a tenth of the window's time when it looked each time).
  const FramePacer::Clock::time_point now = FramePacer::Clock::now();
  if (XQLength(fl_display) == 0 && now - last_events_ < kEventsInterval) return;
  last_events_ = now;
  WriteCounterText();  // an expose repaints the label
  Fl::check();
}

void FltkUi::ShowMessage(const std::string& text, const std::optional<std::string>& title,
                         MessageIcon icon) {
  PaintWaiting();
  ShowMessageBox(text, title.value_or(application_title_), icon,
                 unloaded_ && on_unload_ == OnUnload::kHide ? nullptr : &window_);
}

void FltkUi::Beep() {
  PaintWaiting();
  fl_beep(FL_BEEP_DEFAULT);
}

void FltkUi::SetPointer(Pointer pointer) {
  PaintWaiting();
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
  PaintWaiting();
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
  PaintWaiting();
  unloaded_ = true;
  if (on_unload_ == OnUnload::kHide) window_.hide();
  Fl::flush();
}

}  // namespace kalimo
