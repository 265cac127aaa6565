// What the update's window and the small windows of the desktop menu's
// actions share in wiring a MainForm to FLTK.
#pragma once

#include <exception>
#include <functional>

#include "app/MainForm.h"

namespace kalimo {

class FltkUi;

// The one line shown after a failed update's error box when a copy of the
// catalogue made before it can be put back from the menu.
inline constexpr const char* kRestoreHintText =
    "Une copie de la base d'avant la mise à jour existe : pour la remettre, clic droit sur "
    "l'entrée du menu, « Remettre la copie d'avant la mise à jour ».";

// Runs a MainForm handler from an FLTK callback: an error that escapes it
// must not unwind through the toolkit; it unloads the window and is kept in
// `escaped`, to be rethrown once the event loop has ended.
void Guarded(FltkUi& ui, std::exception_ptr& escaped, const std::function<void()>& handler);

// Opens the display; the screen's twips per pixel.
struct ScreenTwips {
  double x;
  double y;
};
ScreenTwips OpenScreen();

// After the window of a failed update: where the copy made before it is put
// back from (kRestoreHintText), when there is one.
void ShowRestoreHint(const MainForm& form);

}  // namespace kalimo
