/*
 * Keeps the window's backdrop in an offscreen copy, finds its labels, and builds a text of labels
 * and buttons that is published only when it changes.
 */
#include "app/fltk/LabelledWindow.h"

#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>

#include "app/fltk/WindowManager.h"

namespace kalimo {

LabelledWindow::~LabelledWindow() {
  if (backdrop_ != 0) fl_delete_offscreen(backdrop_);
}

TransparentLabel& LabelledWindow::label(Label which) {
  switch (which) {
    case Label::kWait:
      return *label_wait_;
    case Label::kStatus1:
      return *label_status1_;
    case Label::kStatus2:
      return *label_status2_;
  }
  return *label_wait_;
}

void LabelledWindow::DrawBackdrop(int x, int y, int w, int h) {
  // Painted once at the window's full size, so the same x and y serve in both; ForgetBackdrop
  // makes the next draw paint it anew.
  if (backdrop_ == 0) {
    backdrop_ = fl_create_offscreen(this->w(), this->h());
    fl_begin_offscreen(backdrop_);
    PaintBackdrop();
    fl_end_offscreen();
  }
  fl_copy_offscreen(x, y, w, h, backdrop_, x, y);
}

void LabelledWindow::ForgetBackdrop() {
  if (backdrop_ != 0) fl_delete_offscreen(backdrop_);
  // Zero means no backdrop; without it the destructor would delete the same one again.
  backdrop_ = 0;
}

std::string LabelledWindow::LabelsText() {
  return "Wait: " + label(Label::kWait).text() + "\nStatus1: " + label(Label::kStatus1).text() +
         "\nStatus2: " + label(Label::kStatus2).text() + "\n";
}

std::string LabelledWindow::ButtonText(const Fl_Button& button) {
  if (!button.visible()) return "";
  const char* text = button.label() != nullptr ? button.label() : "";
  return std::string("Button: ") + text + (button.active() ? "" : " (inactive)") + "\n";
}

void LabelledWindow::PublishWhenChanged(const std::string& text) {
  // A text that comes while the window is hidden is not remembered, so it can still be published
  // once shown.
  if (text == published_ || !shown()) return;
  published_ = text;
  PublishText(*this, text);
}

}  // namespace kalimo
