#include "app/fltk/MessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>
#include <chrono>

#include "app/fltk/Fonts.h"
#include "app/fltk/WindowManager.h"

namespace kalimo {
namespace {

constexpr int kFontPixels = 13;
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kMinTextWidth = 180;

// Line breaks as the box shows them: "\r\n", "\r" and "\n" each break once.
std::string NormalizeBreaks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

class MessageIconWidget : public Fl_Widget {
 public:
  MessageIconWidget(int x, int y, MessageIcon icon)
      : Fl_Widget(x, y, kIconSize, kIconSize), icon_(icon) {}

 protected:
  void draw() override {
    const int cx = x() + w() / 2;
    switch (icon_) {
      case MessageIcon::kNone:
        return;
      case MessageIcon::kWarning:
        // A yellow triangle with an exclamation mark.
        fl_color(fl_rgb_color(255, 204, 0));
        fl_polygon(cx, y() + 1, x() + w() - 1, y() + h() - 2, x() + 1, y() + h() - 2);
        fl_color(FL_BLACK);
        fl_loop(cx, y() + 1, x() + w() - 1, y() + h() - 2, x() + 1, y() + h() - 2);
        fl_rectf(cx - 2, y() + 10, 4, 12);
        fl_rectf(cx - 2, y() + 24, 4, 4);
        return;
      case MessageIcon::kStop:
        // A red disc with a white cross.
        fl_color(fl_rgb_color(204, 0, 0));
        fl_pie(x(), y(), w(), h(), 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
        fl_line(x() + 10, y() + 10, x() + w() - 11, y() + h() - 11);
        fl_line(x() + w() - 11, y() + 10, x() + 10, y() + h() - 11);
        fl_line_style(0);
        return;
    }
  }

 private:
  MessageIcon icon_;
};

class MessageText : public Fl_Widget {
 public:
  MessageText(int x, int y, int w, int h, std::string text)
      : Fl_Widget(x, y, w, h), text_(std::move(text)) {}

 protected:
  void draw() override {
    fl_font(kFontArial, kFontPixels);
    fl_color(FL_BLACK);
    fl_draw(text_.c_str(), x(), y(), w(), h(),
            static_cast<Fl_Align>(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE), nullptr, 0);
  }

 private:
  std::string text_;
};

// The answer given: the index of the button clicked, or `fallback` when the
// box is closed or Escape is pressed.
struct Answer {
  int given;
  std::vector<Fl_Widget*> buttons;
};

void Choose(Fl_Widget* widget, void* data) {
  auto* answer = static_cast<Answer*>(data);
  const auto clicked = std::find(answer->buttons.begin(), answer->buttons.end(), widget);
  answer->given = static_cast<int>(clicked - answer->buttons.begin());
  widget->window()->hide();
}

void CloseBox(Fl_Widget* widget, void*) { widget->window()->hide(); }

// The buttons left to right from (x, y) in the box being built, each
// answering into `answer`; returns the last one, the default.
Fl_Button* AddButtons(const std::vector<const char*>& buttons, int x, int y, Answer& answer) {
  Fl_Button* button = nullptr;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    button = i + 1 == buttons.size()
                 ? new Fl_Return_Button(x, y, kButtonWidth, kButtonHeight, buttons[i])
                 : new Fl_Button(x, y, kButtonWidth, kButtonHeight, buttons[i]);
    button->labelfont(kFontArial);
    button->labelsize(kFontPixels);
    button->callback(Choose, &answer);
    answer.buttons.push_back(button);
    x += kButtonWidth + kMargin;
  }
  return button;
}

// Over the owner when it is on screen, else over the first screen.
void CenterOver(Fl_Window& box, Fl_Window* owner) {
  int area_x = 0, area_y = 0, area_w = 0, area_h = 0;
  if (owner != nullptr && owner->shown() && owner->visible()) {
    area_x = owner->x(), area_y = owner->y(), area_w = owner->w(), area_h = owner->h();
  } else {
    Fl::screen_xywh(area_x, area_y, area_w, area_h, 0);
  }
  box.position(area_x + (area_w - box.w()) / 2, area_y + (area_h - box.h()) / 2);
}

// Until the box is closed; once mapped, it takes the keyboard focus so Return answers it.
void WaitForAnswer(Fl_Window& box) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (box.shown() && !box.visible() && std::chrono::steady_clock::now() < deadline) {
    Fl::wait(0.05);
  }
  bool focused = false;
  while (box.shown()) {
    if (!focused && box.visible() && box.damage() == 0) {
      GiveFocus(box);
      focused = true;
    }
    Fl::wait(0.1);
  }
}

// Shows the box with `buttons` left to right, the last one the default
// (Return, focus); returns the index of the one clicked, or the last one's.
int RunBox(const std::string& text, const std::string& title, MessageIcon icon, Fl_Window* owner,
           const std::vector<const char*>& buttons) {
  RegisterFonts();
  const std::string shown_text = NormalizeBreaks(text);
  fl_font(kFontArial, kFontPixels);
  int text_w = 0, text_h = 0;
  fl_measure(shown_text.c_str(), text_w, text_h, 0);
  const int buttons_w = static_cast<int>(buttons.size()) * (kButtonWidth + kMargin) - kMargin;
  text_w = std::max({text_w, kMinTextWidth, buttons_w});
  text_h = std::max(text_h, fl_height());

  const int icon_w = icon == MessageIcon::kNone ? 0 : kIconSize + kMargin;
  const int body_h = std::max(text_h, icon == MessageIcon::kNone ? 0 : kIconSize);
  const int width = kMargin + icon_w + text_w + kMargin;
  const int height = kMargin + body_h + kMargin + kButtonHeight + kMargin / 2 + 4;

  Answer answer{static_cast<int>(buttons.size()) - 1, {}};
  Fl_Window box(width, height);
  box.copy_label(title.c_str());
  if (icon != MessageIcon::kNone) new MessageIconWidget(kMargin, kMargin, icon);
  const int text_y = kMargin + std::max(0, (body_h - text_h) / 2);
  new MessageText(kMargin + icon_w, text_y, text_w, text_h, shown_text);
  Fl_Button* default_button = AddButtons(buttons, (width - buttons_w) / 2,
                                         height - kButtonHeight - kMargin / 2 - 4, answer);
  box.end();
  box.callback(CloseBox);  // the close box and Escape give the default answer
  box.set_modal();
  CenterOver(box, owner);
  box.show();
  SetMessageBoxState(box);
  PublishText(box, shown_text);
  default_button->take_focus();
  WaitForAnswer(box);
  return answer.given;
}

}  // namespace

void ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon,
                    Fl_Window* owner) {
  RunBox(text, title, icon, owner, {"OK"});
}

bool AskYesNo(const std::string& text, const std::string& title, Fl_Window* owner) {
  return RunBox(text, title, MessageIcon::kNone, owner, {"Oui", "Non"}) == 0;
}

}  // namespace kalimo
