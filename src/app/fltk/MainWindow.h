// The FLTK window of MainForm: the painted backdrop (gradient, shadowed title,
// instruction lines), the two buttons and the three transparent labels, laid
// out from the control table at the screen's twips per pixel. It knows nothing
// of the update: its buttons and the close box call the hooks below.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <functional>

#include "app/fltk/TransparentLabel.h"
#include "app/fltk/WindowLayout.h"
#include "ui/Ui.h"

namespace kalimo {

class MainWindow : public Fl_Window {
 public:
  MainWindow(double twips_per_pixel_x, double twips_per_pixel_y);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  std::function<void()> on_bouton_ok;
  std::function<void()> on_bouton_annuler;
  // The window manager's close box.
  std::function<void()> on_close;

  TransparentLabel& label(Label which);
  Fl_Button& bouton_ok() { return *bouton_ok_; }
  Fl_Button& bouton_annuler() { return *bouton_annuler_; }
  const DrawingScale& scale() const { return scale_; }
  double twips_per_pixel_x() const { return twips_per_pixel_x_; }
  double twips_per_pixel_y() const { return twips_per_pixel_y_; }

  // Copies the rectangle of the painted backdrop into the current drawable.
  void DrawBackdrop(int x, int y, int w, int h);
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
  void PaintBackdrop();

  double twips_per_pixel_x_;
  double twips_per_pixel_y_;
  DrawingScale scale_;
  Fl_Button* bouton_ok_;
  Fl_Button* bouton_annuler_;
  TransparentLabel* label_wait_;
  TransparentLabel* label_status1_;
  TransparentLabel* label_status2_;
  Fl_Offscreen backdrop_ = 0;
  bool drawn_ = false;
};

}  // namespace kalimo
