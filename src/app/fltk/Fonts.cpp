#include "app/fltk/Fonts.h"

#include <FL/Fl.H>

namespace kalimo {

void RegisterFonts() {
  // The first letter is FLTK's style code: P bold italic, B bold, blank regular.
  Fl::set_font(kFontArialBoldItalic, "PArial");
  Fl::set_font(kFontArialBold, "BArial");
  Fl::set_font(kFontArial, " Arial");
}

}  // namespace kalimo
