/*
 * Merges repaint requests into one waiting set, which Ask releases when a frame is due and
 * TakeWaiting at once.
 */
#include "app/FramePacer.h"

namespace kalimo {

RepaintParts FramePacer::Ask(RepaintParts parts, Clock::time_point now) {
  waiting_.counter = waiting_.counter || parts.counter;
  waiting_.window = waiting_.window || parts.window;
  if (last_paint_ && now - *last_paint_ < frame_) return {};
  return Release(now);
}

RepaintParts FramePacer::TakeWaiting(Clock::time_point now) {
  if (!waiting_.Any()) return {};
  return Release(now);
}

RepaintParts FramePacer::Release(Clock::time_point now) {
  // The time restarts for both callers, so parts taken early also put off the next paced paint.
  last_paint_ = now;
  const RepaintParts parts = waiting_;
  waiting_ = {};
  return parts;
}

}  // namespace kalimo
