/*
 * Draws centred, wrapped text over a repainted piece of the window's backdrop, after SetText has
 * turned each line ending into a single '\n'.
 */
#include "app/fltk/TransparentLabel.h"

#include <FL/fl_draw.H>

#include "app/fltk/LabelledWindow.h"

namespace kalimo {

TransparentLabel::TransparentLabel(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
  box(FL_NO_BOX);
}

void TransparentLabel::SetText(const std::string& text) {
  text_.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      text_ += '\n';
      // The pair counts as one break: "a\r\nb" becomes "a\nb", without an empty line between.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      text_ += text[i];
    }
  }
}

void TransparentLabel::draw() {
  fl_push_clip(x(), y(), w(), h());
  // In a window of another kind nothing is painted behind the text.
  if (auto* painted = dynamic_cast<LabelledWindow*>(window())) {
    painted->DrawBackdrop(x(), y(), w(), h());
  }
  fl_font(labelfont(), labelsize());
  fl_color(labelcolor());
  // Centred lines from the top edge, wrapped at the width; no '@' symbols.
  fl_draw(text_.c_str(), x(), y(), w(), h(),
          static_cast<Fl_Align>(FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP), nullptr, 0);
  fl_pop_clip();
}

}  // namespace kalimo
