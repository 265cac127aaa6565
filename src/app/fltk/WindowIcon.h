// The window's own icon: 32 × 32 pixels in 16 colours, a white K on the
// window's red gradient.
#pragma once

#include <vector>

class Fl_Window;

namespace kalimo {

inline constexpr int kWindowIconSide = 32;

// The icon's pixels, row after row from the top, three bytes each (red,
// green, blue). The desktop menu's icon file holds the same pixels.
std::vector<unsigned char> WindowIconPixels();

// Gives the window its icon; call before the window is shown.
void SetWindowIcon(Fl_Window& window);

}  // namespace kalimo
