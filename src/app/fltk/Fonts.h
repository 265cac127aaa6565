// The window's fonts as FLTK font slots. Arial is asked of fontconfig, which
// gives its metric twin Liberation Sans where Arial itself is not installed.
#pragma once

#include <FL/Enumerations.H>

namespace kalimo {

// "Arial" bold italic: the window's own font (title and instruction lines),
// and LabelWait, whose "MS Sans Serif" has no closer sans here.
inline constexpr Fl_Font kFontArialBoldItalic = FL_FREE_FONT;
// "Arial" bold: the buttons and the two status labels.
inline constexpr Fl_Font kFontArialBold = FL_FREE_FONT + 1;
// "Arial" regular: the message boxes.
inline constexpr Fl_Font kFontArial = FL_FREE_FONT + 2;

// Registers the slots above; idempotent.
void RegisterFonts();

}  // namespace kalimo
