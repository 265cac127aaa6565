#include "app/console/ConsoleUi.h"

#include <optional>
#include <utility>

namespace kalimo {
namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kLogInterval = std::chrono::seconds(1);
constexpr std::string_view kCounterJoin = " sur ";

// A box's text as the box lays it out: CR LF and a lone LF both break lines.
std::string AsLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

struct Counter {
  long row = 0;
  std::string total;
};

std::optional<Counter> ParseCounter(const std::string& text) {
  std::size_t join = text.find(kCounterJoin);
  if (join == std::string::npos) return std::nullopt;
  try {
    return Counter{std::stol(text.substr(0, join)), text.substr(join + kCounterJoin.size())};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A counter that counts another table, or starts again, begins a new step.
bool StartsNewStep(const std::string& previous, const std::string& next) {
  std::optional<Counter> a = ParseCounter(previous);
  std::optional<Counter> b = ParseCounter(next);
  if (!a || !b) return false;
  return a->total != b->total || b->row <= a->row;
}

}  // namespace

ConsoleUi::ConsoleUi(std::ostream& out, bool terminal, std::string application_title,
                     std::function<Clock::time_point()> now)
    : out_(out),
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
      if (!text.empty() && text != caption_) WriteLine(text);
      caption_ = text;
      return;
    case Label::kStatus2: {
      if (text.empty()) {
        FinishCounter();
        return;
      }
      const std::string& previous = pending_counter_.empty() ? written_counter_ : pending_counter_;
      if (step_open_ && StartsNewStep(previous, text)) FinishCounter();
      pending_counter_ = text;
      const auto now = now_();
      const auto interval =
          terminal_ ? Clock::duration(kTerminalInterval) : Clock::duration(kLogInterval);
      if (!step_open_ || now - last_write_ >= interval) WriteCounter();
      step_open_ = true;
      return;
    }
  }
}

void ConsoleUi::WriteCounter() {
  if (pending_counter_.empty()) return;
  // Within a step the counter only grows, so it covers the one it replaces.
  if (terminal_) {
    out_ << '\r' << pending_counter_ << std::flush;
    line_open_ = true;
  } else {
    out_ << pending_counter_ << '\n' << std::flush;
  }
  written_counter_ = std::move(pending_counter_);
  pending_counter_.clear();
  last_write_ = now_();
}

void ConsoleUi::FinishCounter() {
  WriteCounter();
  if (line_open_) out_ << '\n' << std::flush;
  line_open_ = false;
  step_open_ = false;
  written_counter_.clear();
}

void ConsoleUi::ShowMessage(const std::string& text, const std::optional<std::string>& title,
                            MessageIcon) {
  FinishCounter();
  out_ << '[' << title.value_or(application_title_) << "]\n" << AsLines(text) << '\n' << std::flush;
}

void ConsoleUi::Beep() {
  FinishCounter();
  // A bell character only means something to a terminal.
  if (terminal_) out_ << '\a' << std::flush;
}

WindowTwips ConsoleUi::WindowGeometry() const { return WindowTwips{0, 0, 9495, 5475}; }

void ConsoleUi::Unload() {
  FinishCounter();
  unloaded_ = true;
}

void ConsoleUi::WriteLine(const std::string& text) {
  FinishCounter();
  out_ << text << '\n' << std::flush;
}

}  // namespace kalimo
