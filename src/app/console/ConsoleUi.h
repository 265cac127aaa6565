// The console front-end's side of the Ui seam: what the window would show,
// written to a text stream.
//
// Each stage caption goes on a line of its own. The row counter is rewritten
// in place on a terminal (carriage return, at most ten times a second); on any
// other output it is written as a line at most once a second, and its last
// value once at the end of each step (a new caption, an emptied counter, a
// counter that starts again, a beep or a message, the unload). A message box is a block:
// its title in brackets on one line, then its text. Repaints, pending events,
// the pointer and the z-order have nothing to show here.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "ui/Ui.h"

namespace kalimo {

class ConsoleUi : public Ui {
 public:
  using Clock = std::chrono::steady_clock;

  // `terminal`: `out` is a terminal. `application_title` titles the boxes
  // that have no title of their own. `now` is the clock of the throttling.
  ConsoleUi(std::ostream& out, bool terminal, std::string application_title,
            std::function<Clock::time_point()> now = Clock::now);

  void SetLabel(Label label, const std::string& text) override;
  void RepaintLabel(Label) override {}
  void RepaintWindow() override {}
  void ProcessPendingEvents() override {}
  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override;
  void Beep() override;
  void SetPointer(Pointer) override {}
  void SetWindowPos(ZOrder, int, int, int, int) override {}
  // A console has no screen; these are the window's at 96 dots per inch.
  double TwipsPerPixelX() const override { return 15; }
  double TwipsPerPixelY() const override { return 15; }
  WindowTwips WindowGeometry() const override;
  void Unload() override;

  // A line of text of the front-end itself (header, question).
  void WriteLine(const std::string& text);
  bool Unloaded() const { return unloaded_; }

 private:
  // Writes the counter in `pending_counter_` now.
  void WriteCounter();
  // The end of a step: the last counter value written, the line ended.
  void FinishCounter();

  std::ostream& out_;
  bool terminal_;
  std::string application_title_;
  std::function<Clock::time_point()> now_;
  std::string caption_;
  std::string pending_counter_;  // the latest counter, not yet written
  std::string written_counter_;  // the counter last written in this step
  bool step_open_ = false;       // a counter was seen since the last end of step
  bool line_open_ = false;       // terminal: the counter line is not ended yet
  Clock::time_point last_write_{};
  bool unloaded_ = false;
};

}  // namespace kalimo
