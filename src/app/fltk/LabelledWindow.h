// What the Ui seam's FLTK side needs of a window: its three labels over a
// painted backdrop and its twips per pixel. The update's window and the
// small windows of the trial and the restore are such windows.
#pragma once

#include <FL/Fl_Window.H>

#include "app/fltk/TransparentLabel.h"
#include "ui/Ui.h"

namespace kalimo {

class LabelledWindow : public Fl_Window {
 public:
  LabelledWindow(int w, int h, const char* caption) : Fl_Window(w, h, caption) {}

  virtual TransparentLabel& label(Label which) = 0;
  virtual double twips_per_pixel_x() const = 0;
  virtual double twips_per_pixel_y() const = 0;
  // Copies the rectangle of the painted backdrop into the current drawable.
  virtual void DrawBackdrop(int x, int y, int w, int h) = 0;
};

}  // namespace kalimo
