// Checks that a statement raises an engine error with a given number.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "catalogue/EngineError.h"

namespace kalimo::testing {

// The number of the EngineError that `action` raises; 0 when it raises none.
inline int ErrorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace kalimo::testing

#define EXPECT_ENGINE_ERROR(statement, number) \
  EXPECT_EQ(::kalimo::testing::ErrorNumberOf([&] { statement; }), (number)) << #statement
