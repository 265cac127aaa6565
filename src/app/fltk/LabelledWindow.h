// What the Ui seam's FLTK side needs of a window: its three labels over a
// painted backdrop, its twips per pixel and the drawing scale they give. The
// update's window and the small windows of the trial and the restore are
// such windows.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <string>

#include "app/WindowLayout.h"
#include "app/fltk/TransparentLabel.h"
#include "ui/Ui.h"

namespace kalimo {

class LabelledWindow : public Fl_Window {
 public:
  LabelledWindow(int w, int h, const char* caption, double twips_per_pixel_x,
                 double twips_per_pixel_y)
      : Fl_Window(w, h, caption),
        twips_per_pixel_x_(twips_per_pixel_x),
        twips_per_pixel_y_(twips_per_pixel_y),
        scale_(twips_per_pixel_x, twips_per_pixel_y) {}
  ~LabelledWindow() override;
  LabelledWindow(const LabelledWindow&) = delete;
  LabelledWindow& operator=(const LabelledWindow&) = delete;

  TransparentLabel& label(Label which);
  double twips_per_pixel_x() const { return twips_per_pixel_x_; }
  double twips_per_pixel_y() const { return twips_per_pixel_y_; }
  const DrawingScale& scale() const { return scale_; }
  // Copies the rectangle of the painted backdrop into the current drawable;
  // the backdrop is painted once, on first use.
  void DrawBackdrop(int x, int y, int w, int h);
  // Forgets the painted backdrop (the window's size changed).
  void ForgetBackdrop();
  // The three labels in words, one a line ("Wait: ...").
  std::string LabelsText();
  // A button in words: "Button: Fermer", with " (inactive)" when it is.
  static std::string ButtonText(const Fl_Button& button);
  // Publishes `text` as the window's words when it changed (PublishText).
  void PublishWhenChanged(const std::string& text);

 protected:
  // Paints what stays behind the labels into the current drawable.
  virtual void PaintBackdrop() = 0;

  const double twips_per_pixel_x_;
  const double twips_per_pixel_y_;
  DrawingScale scale_;
  // Children of the window, which owns them.
  TransparentLabel* label_wait_ = nullptr;
  TransparentLabel* label_status1_ = nullptr;
  TransparentLabel* label_status2_ = nullptr;

 private:
  Fl_Offscreen backdrop_ = 0;
  std::string published_;
};

}  // namespace kalimo
