// For a test that meets another connection's lock on purpose: the engine
// gives up after a short wait instead of the program's, until the object goes.
#pragma once

#include <chrono>

#include "catalogue/BusyTimeout.h"

namespace kalimo::testing {

class ShortBusyTimeout {
 public:
  explicit ShortBusyTimeout(std::chrono::milliseconds timeout = std::chrono::milliseconds(200)) {
    SetBusyTimeout(timeout);
  }
  ~ShortBusyTimeout() { SetBusyTimeout(kDefaultBusyTimeout); }
  ShortBusyTimeout(const ShortBusyTimeout&) = delete;
  ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;
};

}  // namespace kalimo::testing
