/*
 * Writes labels, counters and message boxes to streams, holding back counter values that come too
 * fast. A counter passes through TakeCounter, which keeps only the latest value as pending, and
 * WriteCounter, which writes it and remembers it as written. The other writers call FinishCounter
 * first, so the last value of a step comes out and its terminal line is ended before other text
 * follows. Writes are followed by NoteFault, which keeps the cause of the first failure on the
 * output.
 */
#include "app/console/ConsoleUi.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "app/TerminalText.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kLogInterval = std::chrono::seconds(1);
constexpr int kBarWidth = 30;
// Below this the rate of the step says too little to tell the time left.
constexpr auto kEstimateAfter = std::chrono::seconds(1);

// A box's text as the box lays it out: CR LF and a lone LF both break lines.
std::string AsLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is dropped and a lone CR becomes a line break: "a\r\nb\rc" gives
    // "a\nb\nc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

// 75 seconds read "1:15", an hour and more "1:02:03".
std::string Duration(std::chrono::seconds time) {
  const long total = time.count();
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

}  // namespace

ConsoleUi::ConsoleUi(std::ostream& out, std::ostream& err, bool terminal,
                     std::string application_title, std::function<Clock::time_point()> now)
    : out_(out),
      err_(err),
      terminal_(terminal),
      application_title_(std::move(application_title)),
      now_(std::move(now)) {}

void ConsoleUi::SetLabel(Label label, const std::string& text) {
  switch (label) {
    case Label::kWait:
      FinishCounter();
      if (!text.empty()) WriteLine(AsLines(text));
      return;
    case Label::kStatus1:
      FinishCounter();
      // A repeated caption ends the step but is not written again. An empty one is still
      // remembered, so the same caption after it does appear again.
      if (!text.empty() && text != caption_) WriteLine(text);
      caption_ = text;
      return;
    case Label::kStatus2:
      if (text.empty()) {
        FinishCounter();
        return;
      }
      TakeCounter(Counter{text, std::nullopt});
      return;
  }
}

std::string ConsoleUi::Counter::Text() const {
  // A text wins over the numbers. Row numbers are formatted only here, so values that are replaced
  // before being written cost no formatting.
  if (!text.empty() || !numbers) return text;
  return RowCounterText(static_cast<std::int32_t>(numbers->row),
                        static_cast<std::int32_t>(numbers->total));
}

void ConsoleUi::ShowRowCounter(std::int32_t row_number, std::int32_t row_total) {
  TakeCounter(Counter{{}, RowCounter{row_number, row_total}});
}

void ConsoleUi::TakeCounter(Counter counter) {
  // The latest value seen is the pending one if there is one, otherwise the written one. This is a
  // reference to a member that FinishCounter clears, so it must not be used after that call.
  const Counter& previous = pending_counter_.Empty() ? written_counter_ : pending_counter_;
  if (step_open_ && previous.numbers && counter.numbers &&
      CounterStartsNewStep(*previous.numbers, *counter.numbers)) {
    FinishCounter();
  }
  // Replaces a value still waiting: if rows 10, 11 and 12 come within one interval, only 12 can
  // still be written.
  pending_counter_ = std::move(counter);
  const auto now = now_();
  if (!step_open_) {
    step_start_ = now;
    step_first_row_ = pending_counter_.numbers ? pending_counter_.numbers->row : 0;
  }
  const auto interval =
      terminal_ ? Clock::duration(kTerminalInterval) : Clock::duration(kLogInterval);
  // The first value of a step is written at once, whatever the interval; step_open_ is set only
  // afterwards because this test needs its old value.
  if (!step_open_ || now - last_write_ >= interval) WriteCounter();
  step_open_ = true;
}

std::string ConsoleUi::ProgressLine(const Counter& value) const {
  const std::string shown = VisibleText(value.Text());
  const std::optional<RowCounter>& counter = value.numbers;
  const std::optional<long> total =
      counter && counter->total > 0 ? std::optional<long>(counter->total) : std::nullopt;
  if (!total) return shown;
  // Keeps the bar between 0 and kBarWidth characters, as a negative count would become a huge
  // string size.
  const long row = std::clamp(counter->row, 0L, *total);
  // Multiplied before dividing, or the bar would stay empty until the end: row 50 of 200 gives
  // 1500 / 200 = 7 marks and 23 dashes, at 25 %.
  const auto filled = static_cast<int>(row * kBarWidth / *total);
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " + shown;
  char percent[32];
  std::snprintf(percent, sizeof percent, "  %3ld %%", row * 100 / *total);
  line += percent;
  const auto elapsed = now_() - step_start_;
  const long rows_done = row - step_first_row_;
  if (elapsed >= kEstimateAfter && rows_done > 0) {
    // The rate counts only rows done since the step's first value. From row 1 to row 51 of 201 in
    // 10 seconds, 50 rows are done and 150 remain: 10 * 150 / 50 = 30 seconds. Rounding up keeps a
    // last fraction from reading 0:00.
    const auto left = elapsed * (*total - row) / rows_done;
    line += "  reste " + Duration(std::chrono::ceil<std::chrono::seconds>(left));
  }
  return line;
}

void ConsoleUi::WriteCounter() {
  // With nothing pending this does nothing, so ending a step never repeats a value already
  // written.
  if (pending_counter_.Empty()) return;
  // Within a step the counter only grows; the blanks wipe what a longer line
  // left behind.
  if (terminal_) {
    std::string line = ProgressLine(pending_counter_);
    const std::size_t width = line.size();
    if (width < line_width_) line.append(line_width_ - width, ' ');
    line_width_ = width;
    out_ << '\r' << line << std::flush;
    NoteFault();
    line_open_ = true;
  } else {
    out_ << VisibleText(pending_counter_.Text()) << '\n' << std::flush;
    NoteFault();
  }
  written_counter_ = std::move(pending_counter_);
  // Needed after the move: a moved-from optional still holds a value, so the counter would not be
  // Empty().
  pending_counter_ = {};
  last_write_ = now_();
}

void ConsoleUi::FinishCounter() {
  // The pending value goes first, while its line is still open. This is harmless when no step is
  // open, which lets every writer call it; it must not call WriteLine, which calls it back.
  WriteCounter();
  if (line_open_) out_ << '\n' << std::flush;
  NoteFault();
  line_open_ = false;
  line_width_ = 0;
  step_open_ = false;
  written_counter_ = {};
}

void ConsoleUi::WriteBox(std::ostream& stream, const std::string& text,
                         const std::optional<std::string>& title) {
  // Done even for a box on the error stream, which may share the terminal with an open counter
  // line.
  FinishCounter();
  stream << '[' << VisibleText(title.value_or(application_title_)) << "]\n"
         << VisibleText(AsLines(text), LineBreaks::kKeep) << '\n'
         << std::flush;
  NoteFault();
}

void ConsoleUi::ShowMessage(const std::string& text, const std::optional<std::string>& title,
                            MessageIcon) {
  WriteBox(err_, text, title);
}

void ConsoleUi::ShowInformation(const std::string& text, const std::optional<std::string>& title) {
  WriteBox(out_, text, title);
}

void ConsoleUi::Beep() {
  FinishCounter();
  // A bell character only means something to a terminal.
  if (terminal_) out_ << '\a' << std::flush;
  NoteFault();
}

WindowTwips ConsoleUi::WindowGeometry() const { return WindowTwips{0, 0, kFormWidthTwips, kFormHeightTwips}; }

void ConsoleUi::Unload() {
  FinishCounter();
  unloaded_ = true;
}

void ConsoleUi::WriteLine(const std::string& text) {
  FinishCounter();
  out_ << VisibleText(text, LineBreaks::kKeep) << '\n' << std::flush;
  NoteFault();
}

void ConsoleUi::WritePrompt(const std::string& text) {
  FinishCounter();
  // Flushed by hand, as no line break follows and the question must show before the answer is
  // read.
  out_ << VisibleText(text) << std::flush;
  NoteFault();
}

void ConsoleUi::NoteFault() {
  // The first failed write's cause; the stream then stays failed and writes nothing more.
  if (!out_ && !output_fault_) output_fault_ = errno != 0 ? errno : EIO;
}

}  // namespace kalimo
