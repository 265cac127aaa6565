// What the Ui seam's FLTK side needs of a window: its three labels over a
// painted backdrop and its twips per pixel. The update's window and the
// small windows of the trial and the restore are such windows.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <string>

#include "app/fltk/TransparentLabel.h"
#include "ui/Ui.h"

namespace kalimo {

class LabelledWindow : public Fl_Window {
 public:
  LabelledWindow(int w, int h, const char* caption) : Fl_Window(w, h, caption) {}
  ~LabelledWindow() override;
  LabelledWindow(const LabelledWindow&) = delete;
  LabelledWindow& operator=(const LabelledWindow&) = delete;

  TransparentLabel& label(Label which);
  virtual double twips_per_pixel_x() const = 0;
  virtual double twips_per_pixel_y() const = 0;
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

  // Children of the window, which owns them.
  TransparentLabel* label_wait_ = nullptr;
  TransparentLabel* label_status1_ = nullptr;
  TransparentLabel* label_status2_ = nullptr;

 private:
  Fl_Offscreen backdrop_ = 0;
  std::string published_;
};

}  // namespace kalimo
