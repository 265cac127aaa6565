#include "catalogue/BusyTimeout.h"

#include <atomic>

namespace kalimo {
namespace {

// Read by every opening, on whichever thread it runs.
std::atomic<std::chrono::milliseconds::rep> busy_timeout_ms{kDefaultBusyTimeout.count()};

}  // namespace

void SetBusyTimeout(std::chrono::milliseconds timeout) { busy_timeout_ms.store(timeout.count()); }

std::chrono::milliseconds BusyTimeout() { return std::chrono::milliseconds(busy_timeout_ms.load()); }

}  // namespace kalimo
