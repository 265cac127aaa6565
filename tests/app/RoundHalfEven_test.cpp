#include "app/RoundHalfEven.h"

#include <gtest/gtest.h>

#include <cfenv>

namespace kalimo {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    int expected;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {14.97, 15},
               {15.5, 16}, {422.5, 422}, {783.75, 784}, {2.3529, 2}, {115.2941, 115}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(RoundHalfEven, WhateverTheRoundingModeAndLeavesItAsItWas) {
  const int saved = std::fegetround();
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    EXPECT_EQ(RoundHalfEven(2.5), 2) << mode;
    EXPECT_EQ(RoundHalfEven(14.97), 15) << mode;
    EXPECT_EQ(RoundHalfEven(-1.5), -2) << mode;
    EXPECT_EQ(std::fegetround(), mode);
  }
  std::fesetround(saved);
}

}  // namespace
}  // namespace kalimo
