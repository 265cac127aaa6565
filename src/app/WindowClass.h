// The X class of every window of the program (WM_CLASS), which the desktop
// entry names as StartupWMClass so that a dock ties the windows to it.
#pragma once

namespace kalimo {

inline constexpr const char* kWindowClass = "kalimo-update";

}  // namespace kalimo
