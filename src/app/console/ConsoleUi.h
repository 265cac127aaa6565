// The console front-end's side of the Ui seam: what the window would show,
// written to text streams.
//
// Each stage caption goes on a line of its own. The row counter is rewritten
// in place on a terminal (carriage return, at most ten times a second), as a
// progress bar with the percentage and the time left when it counts rows of a
// known total; on any other output it is written as a line at most once a
// second, and its last value once at the end of each step (a new caption, an
// emptied counter, a counter that starts again, a beep or a message, the
// unload). A message box is a block: its title in brackets on one line, then
// its text; a box that reports a fault goes to the error stream, the others
// to the output. Text from files reaches the streams with its control
// characters made visible (TerminalText). Repaints, pending events, the
// pointer and the z-order have nothing to show here. A write that fails (a
// closed pipe, a full disk) does not stop anything: the first failure's cause
// is kept for the end of the run and the rest of the output is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "ui/Ui.h"

namespace kalimo {

class ConsoleUi : public Ui {
 public:
  using Clock = std::chrono::steady_clock;

  // `terminal`: `out` is a terminal. `application_title` titles the boxes
  // that have no title of their own. `now` is the clock of the throttling and
  // of the time left.
  ConsoleUi(std::ostream& out, std::ostream& err, bool terminal, std::string application_title,
            std::function<Clock::time_point()> now = Clock::now);

  void SetLabel(Label label, const std::string& text) override;
  void ShowRowCounter(std::int32_t row_number, std::int32_t row_total) override;
  void RepaintLabel(Label) override {}
  void RepaintWindow() override {}
  void ProcessPendingEvents() override {}
  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override;
  void ShowInformation(const std::string& text, const std::optional<std::string>& title) override;
  void Beep() override;
  void SetPointer(Pointer) override {}
  void SetWindowPos(ZOrder, int, int, int, int) override {}
  // A console has no screen; these are the window's at 96 dots per inch.
  double TwipsPerPixelX() const override { return 15; }
  double TwipsPerPixelY() const override { return 15; }
  WindowTwips WindowGeometry() const override;
  void Unload() override;

  // A line of text of the front-end itself (header, hint, outcome).
  void WriteLine(const std::string& text);
  // A question; the answer is typed on the same line.
  void WritePrompt(const std::string& text);
  bool Unloaded() const { return unloaded_; }
  // The errno of the first write to the output that failed; nothing while all went out.
  std::optional<int> OutputFault() const { return output_fault_; }

 private:
  // LabelStatus2's counter: a text, or the numbers of a row counter whose
  // text is made only when it is written.
  struct Counter {
    std::string text;
    std::optional<RowCounter> numbers;

    bool Empty() const { return text.empty() && !numbers; }
    std::string Text() const;
  };

  // A new value of the counter: written now, or later when it comes too soon.
  void TakeCounter(Counter counter);
  // Writes the counter in `pending_counter_` now.
  void WriteCounter();
  // The terminal's line for a counter: a progress bar when it has a total.
  std::string ProgressLine(const Counter& counter) const;
  // The end of a step: the last counter value written, the line ended.
  void FinishCounter();
  void WriteBox(std::ostream& stream, const std::string& text,
                const std::optional<std::string>& title);
  // Called after each write to the output.
  void NoteFault();

  std::ostream& out_;
  std::ostream& err_;
  bool terminal_;
  std::string application_title_;
  std::function<Clock::time_point()> now_;
  std::string caption_;
  Counter pending_counter_;  // the latest counter, not yet written
  Counter written_counter_;  // the counter last written in this step
  bool step_open_ = false;       // a counter was seen since the last end of step
  bool line_open_ = false;       // terminal: the counter line is not ended yet
  std::size_t line_width_ = 0;   // terminal: the length of the counter line
  Clock::time_point last_write_{};
  Clock::time_point step_start_{};  // when the step's first counter came
  long step_first_row_ = 0;
  bool unloaded_ = false;
  std::optional<int> output_fault_;
};

}  // namespace kalimo
