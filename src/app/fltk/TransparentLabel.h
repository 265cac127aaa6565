// A label without a background: the window's painted backdrop shows between
// its letters. It repaints its rectangle from the backdrop, so a new text
// never leaves the old one behind.
#pragma once

#include <FL/Fl_Widget.H>

#include <string>

namespace kalimo {

class TransparentLabel : public Fl_Widget {
 public:
  TransparentLabel(int x, int y, int w, int h);

  // The caption; "\r\n" and a lone "\r" break the line, as "\n" does.
  void SetText(const std::string& text);
  const std::string& text() const { return text_; }

 protected:
  void draw() override;

 private:
  std::string text_;
};

}  // namespace kalimo
