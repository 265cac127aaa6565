// Paces the repaints of a busy run to the frames of the screen.
//
// The row counter and the whole window change at every row, far more often
// than a screen shows pictures: a paced repaint is painted at once when a
// frame has passed since the last paced paint, else it waits. What waits is
// painted with the next paced repaint that finds its frame due, or at once
// when the caller takes it (before anything else changes on the screen), so
// the last value always shows. Plain code: the caller paints and gives the
// time.
#pragma once

#include <chrono>
#include <optional>

namespace kalimo {

// The parts of the window a repaint covers.
struct RepaintParts {
  bool counter = false;  // LabelStatus2
  bool window = false;   // everything
  bool Any() const { return counter || window; }
};

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // One frame of a screen refreshed 60 times a second.
  static constexpr Clock::duration kFrame = std::chrono::microseconds(16'667);

  explicit FramePacer(Clock::duration frame = kFrame) : frame_(frame) {}

  // A paced repaint of `parts` at `now`: the parts to paint now (every part
  // that waits) when the frame is due, else nothing and `parts` wait.
  RepaintParts Ask(RepaintParts parts, Clock::time_point now);
  // The parts that wait, to paint now; nothing waits afterwards.
  RepaintParts TakeWaiting(Clock::time_point now);

 private:
  RepaintParts Release(Clock::time_point now);

  Clock::duration frame_;
  std::optional<Clock::time_point> last_paint_;
  RepaintParts waiting_;
};

}  // namespace kalimo
