// The FLTK window of MainForm: the painted backdrop (gradient, shadowed title,
// instruction lines), the two buttons and the three transparent labels, laid
// out from the control table at the screen's twips per pixel. It knows nothing
// of the update: its buttons and the close box call the hooks below.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/x.H>

#include <functional>

#include "app/WindowLayout.h"
#include "app/fltk/LabelledWindow.h"
#include "app/fltk/TransparentLabel.h"
#include "ui/Ui.h"

namespace kalimo {

// The look shared with the small windows of the trial and the restore.
inline constexpr double kTitlePoints = 16;
inline constexpr double kButtonPoints = 9.75;
inline constexpr double kLabelWaitPoints = 12;
inline constexpr double kStatusPoints = 9.75;
inline const Fl_Color kButtonFace = fl_rgb_color(255, 192, 128);
inline const Fl_Color kWhite = fl_rgb_color(255, 255, 255);
inline const Fl_Color kStatusText = fl_rgb_color(255, 255, 192);
inline const Fl_Color kBlack = fl_rgb_color(0, 0, 0);

// The update window's buttons: orange face, Arial bold.
void StyleButton(Fl_Button& button, int font_pixels);

class MainWindow : public LabelledWindow {
 public:
  MainWindow(double twips_per_pixel_x, double twips_per_pixel_y);

  std::function<void()> on_bouton_ok;
  std::function<void()> on_bouton_annuler;
  // The window manager's close box.
  std::function<void()> on_close;

  Fl_Button& bouton_ok() { return *bouton_ok_; }
  Fl_Button& bouton_annuler() { return *bouton_annuler_; }

  // CenterForm with the window's outer size (the frame, once the window
  // manager has put one around it).
  void CenterOnScreen();
  // True once the window has been drawn on the screen.
  bool drawn() const { return drawn_; }

 protected:
  void draw() override;

 private:
  // PaintTitle and the printing of the instruction lines, once, into the
  // backing image.
  void PaintBackdrop() override;

  Fl_Button* bouton_ok_;
  Fl_Button* bouton_annuler_;
  bool drawn_ = false;
};

}  // namespace kalimo
