#include "app/RoundHalfEven.h"

#include <cfenv>
#include <cmath>

namespace kalimo {

int RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode; make sure it is to-nearest-even.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(saved);
  return static_cast<int>(rounded);
}

}  // namespace kalimo
