// The pacing of repaints to the screen's frames, as plain code with a clock of
// the test's own.
#include "app/FramePacer.h"

#include <gtest/gtest.h>

#include <string>

namespace kalimo {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

std::string Show(RepaintParts parts) {
  if (!parts.Any()) return "-";
  return std::string(parts.counter ? "counter" : "") + (parts.counter && parts.window ? "+" : "") +
         (parts.window ? "window" : "");
}

TEST(FramePacer, PaintsAtMostOnceAFrameAndKeepsWhatWaits) {
  FramePacer pacer(10ms);
  const Clock::time_point t0{};
  struct Case {
    Clock::duration at;
    RepaintParts asked;
    const char* painted;
  };
  // A busy loop: a counter at every row, the whole window after it.
  const Case cases[] = {
      {0ms, {.counter = true}, "counter"},   // the first repaint shows at once
      {0ms, {.window = true}, "-"},          // same frame: waits
      {3ms, {.counter = true}, "-"},         //
      {9ms, {.window = true}, "-"},          //
      {10ms, {.counter = true}, "counter+window"},  // a frame later: all that waited
      {15ms, {.counter = true}, "-"},
      {31ms, {.counter = true}, "counter"},  // a long row: at once again
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(pacer.Ask(c.asked, t0 + c.at)), c.painted) << "at " << c.at.count() << " ns";
  }
}

TEST(FramePacer, TakingWhatWaitsPaintsItOnceAndStartsAFrame) {
  FramePacer pacer(10ms);
  const Clock::time_point t0{};
  EXPECT_EQ(Show(pacer.TakeWaiting(t0)), "-");  // nothing waits: no paint
  EXPECT_EQ(Show(pacer.Ask({.counter = true}, t0)), "counter");
  EXPECT_EQ(Show(pacer.Ask({.counter = true}, t0 + 2ms)), "-");
  // Before a caption: the last counter shows, once.
  EXPECT_EQ(Show(pacer.TakeWaiting(t0 + 4ms)), "counter");
  EXPECT_EQ(Show(pacer.TakeWaiting(t0 + 5ms)), "-");
  // That paint started a frame of its own.
  EXPECT_EQ(Show(pacer.Ask({.counter = true}, t0 + 12ms)), "-");
  EXPECT_EQ(Show(pacer.Ask({.counter = true}, t0 + 14ms)), "counter");
}

}  // namespace
}  // namespace kalimo
