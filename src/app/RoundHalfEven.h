// The window's rounding of twips, pixels and dots per inch, as its system
// rounds: to the nearest whole number, a half going to the even neighbour.
#pragma once

namespace kalimo {

// Rounds to the nearest whole number, a half going to the even neighbour,
// whatever rounding mode the floating-point unit is in.
int RoundHalfEven(double value);

}  // namespace kalimo
