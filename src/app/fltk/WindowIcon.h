// The window's own icon: 32 × 32 pixels in 16 colours, a white K on the
// window's red gradient.
#pragma once

class Fl_Window;

namespace kalimo {

// Gives the window its icon; call before the window is shown.
void SetWindowIcon(Fl_Window& window);

}  // namespace kalimo
