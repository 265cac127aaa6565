// The small window of the trial and of the restore, opened from the desktop
// menu's actions: the update window's look (red bands, shadowed title, the
// same fonts, buttons, icon and message boxes) around a list the person can
// scroll, the last run's outcome above it, the three status labels of the
// update below it, and three buttons (act, save, close).
//
// It knows nothing of the run: the front-ends fill the list and call the
// hooks below.
#pragma once

#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/x.H>

#include <functional>
#include <string>
#include <vector>

#include "app/WindowLayout.h"
#include "app/fltk/LabelledWindow.h"
#include "app/fltk/TransparentLabel.h"

namespace kalimo {

class TaskWindow : public LabelledWindow {
 public:
  // `caption` names the window, `title` is painted at its top, `act` and
  // `save` are the first two buttons' texts (an empty `save`: no such button).
  TaskWindow(double twips_per_pixel_x, double twips_per_pixel_y, const char* caption,
             std::string title, const char* act, const char* save);

  std::function<void()> on_act;
  std::function<void()> on_save;
  // The "Fermer" button and the window manager's close box.
  std::function<void()> on_close;

  // The one line above the list (the last run's outcome).
  void SetLastRun(const std::string& text);
  // The list's lines: columns apart by '\t', a line starting with '\b' has
  // its first column in bold; the text is shown as it stands (no formatting of FLTK's own).
  void SetLines(const std::vector<std::string>& lines, int selected = 0);
  // The selected line, from 1; 0 when none.
  int SelectedLine() const;
  // Columns after the first are right-aligned (numbers) unless `left_aligned`.
  void SetColumnWidths(std::vector<int> widths, bool left_aligned = false);
  Fl_Browser& list() { return *list_; }
  Fl_Button& act_button() { return *act_; }
  Fl_Button& save_button() { return *save_; }
  Fl_Button& close_button() { return *close_; }
  // Centres the window on the screen.
  void CenterOnScreen();
  // The list grows with the window and the bands stretch over it.
  void resize(int x, int y, int w, int h) override;

 protected:
  void draw() override;

 private:
  void PaintBackdrop() override;

  std::string title_;
  TransparentLabel* last_run_;
  Fl_Browser* list_;
  Fl_Button* act_;
  Fl_Button* save_;
  Fl_Button* close_;
  std::vector<int> column_widths_{0};
  bool left_aligned_ = false;
  std::vector<std::string> lines_;  // the list's lines as given, for the published text
};

}  // namespace kalimo
