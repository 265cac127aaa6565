// How long a connection waits for another connection's lock before it gives
// up with 3260 (the engine's busy timeout), for the whole process. The
// program keeps the default; tests that meet a lock on purpose wait less.
#pragma once

#include <chrono>

namespace kalimo {

inline constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

// The wait of the connections opened from now on; any thread.
void SetBusyTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds BusyTimeout();

}  // namespace kalimo
