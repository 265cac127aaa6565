// The data release this program carries and stamps into Systeme.LastUpdate.
#pragma once

#include <cstdint>

namespace kalimo {

inline constexpr std::int16_t kReleaseNumber = 34;

}  // namespace kalimo
