#include "app/fltk/TaskWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/fl_draw.H>

#include <utility>

#include "app/fltk/Fonts.h"
#include "app/fltk/MainWindow.h"
#include "app/fltk/WindowIcon.h"

namespace kalimo {
namespace {

// The desktop's usual 10 points at least: the list a little larger (14 px at
// 96 dots per inch), the status lines and buttons at 10 points.
constexpr int kListFontPixels = 14;
constexpr double kTaskTextPoints = 10;
// The bands go on down the taller window at the update window's scale.
constexpr double kTaskScaleHeight =
    kScaleHeight * kTaskWindowHeightTwips / static_cast<double>(kClientHeightTwips);

void ButtonCallback(Fl_Widget*, void* hook) {
  auto& function = *static_cast<std::function<void()>*>(hook);
  if (function) function();
}

void WindowCallback(Fl_Widget* widget, void*) {
  // Escape is not a way out, as in the update's window; the close box is.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  auto& window = *static_cast<TaskWindow*>(widget);
  if (window.on_close) window.on_close();
}

TransparentLabel* MakeLabel(const PixelRect& r, Fl_Font font, int pixels, Fl_Color color) {
  auto* label = new TransparentLabel(r.x, r.y, r.w, r.h);
  label->labelfont(font);
  label->labelsize(pixels);
  label->labelcolor(color);
  return label;
}

// A column as the list shows it: FLTK's own '@' codes stop at "@.", so a key
// or a reason starting with '@' shows as it stands. A heading names the bold
// font's slot: FLTK's "@b" would take the slot after the list's own font.
std::string ListColumn(const std::string& text, bool bold, bool right) {
  return (bold ? "@F" + std::to_string(kFontArialBold) : std::string()) + (right ? "@r" : "") +
         "@." + text;
}

}  // namespace

TaskWindow::TaskWindow(double twips_per_pixel_x, double twips_per_pixel_y, const char* caption,
                       std::string title, const char* act, const char* save)
    : LabelledWindow(TwipsToPixels(kClientWidthTwips, twips_per_pixel_x),
                     TwipsToPixels(kTaskWindowHeightTwips, twips_per_pixel_y), caption,
                     twips_per_pixel_x, twips_per_pixel_y),
      title_(std::move(title)) {
  RegisterFonts();
  box(FL_NO_BOX);
  auto place = [&](const TwipsRect& rect) {
    return ToPixels(rect, twips_per_pixel_x_, twips_per_pixel_y_);
  };
  const int status_pixels = PointsToPixels(kTaskTextPoints, twips_per_pixel_y_);
  const int button_pixels = PointsToPixels(kTaskTextPoints, twips_per_pixel_y_);

  // Children in tab order: the list, then the buttons.
  PixelRect r = place(kTaskListRect);
  list_ = new Fl_Hold_Browser(r.x, r.y, r.w, r.h);
  list_->textfont(kFontArial);
  list_->textsize(kListFontPixels);
  list_->color(kWhite);
  list_->selection_color(fl_rgb_color(255, 192, 128));
  r = place(kTaskActRect);
  act_ = new Fl_Button(r.x, r.y, r.w, r.h, act);
  StyleButton(*act_, button_pixels);
  act_->callback(ButtonCallback, &on_act);
  r = place(kTaskSaveRect);
  save_ = new Fl_Button(r.x, r.y, r.w, r.h, save);
  StyleButton(*save_, button_pixels);
  save_->callback(ButtonCallback, &on_save);
  if (*save == '\0') save_->hide();
  r = place(kTaskCloseRect);
  close_ = new Fl_Button(r.x, r.y, r.w, r.h, "Fermer");
  StyleButton(*close_, button_pixels);
  close_->callback(ButtonCallback, &on_close);

  last_run_ = MakeLabel(place(kTaskLastRunRect), kFontArialBold, status_pixels, kStatusText);
  label_wait_ = MakeLabel(place(kTaskWaitRect), kFontArialBoldItalic,
                          PointsToPixels(kLabelWaitPoints, twips_per_pixel_y_), kWhite);
  label_status1_ = MakeLabel(place(kTaskStatus1Rect), kFontArialBold, status_pixels, kStatusText);
  label_status2_ = MakeLabel(place(kTaskStatus2Rect), kFontArialBold, status_pixels, kStatusText);
  end();

  callback(WindowCallback);
  SetWindowIcon(*this);
  resizable(list_);
  size_range(w(), h());
}



void TaskWindow::SetLastRun(const std::string& text) {
  last_run_->SetText(text);
  last_run_->redraw();
}

void TaskWindow::SetColumnWidths(std::vector<int> widths, bool left_aligned) {
  left_aligned_ = left_aligned;
  column_widths_ = std::move(widths);
  column_widths_.push_back(0);
  list_->column_widths(column_widths_.data());
  list_->column_char('\t');
}

void TaskWindow::SetLines(const std::vector<std::string>& lines, int selected) {
  lines_ = lines;
  list_->clear();
  for (const std::string& line : lines) {
    // An empty text is the one a blank line of full height needs.
    if (line.empty()) {
      list_->add("");
      continue;
    }
    const bool bold = !line.empty() && line.front() == '\b';
    const std::string text = bold ? line.substr(1) : line;
    std::string shown;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
      const std::size_t tab = text.find('\t', start);
      // Every column after the first holds a number or a short word: right-aligned.
      shown += ListColumn(text.substr(start, tab - start), bold && first, !first && !left_aligned_);
      if (tab == std::string::npos) break;
      shown += '\t';
      start = tab + 1;
    }
    list_->add(shown.c_str());
  }
  if (selected > 0) list_->value(selected);
  list_->redraw();
}

int TaskWindow::SelectedLine() const { return list_->value(); }

void TaskWindow::PaintBackdrop() {
  for (const Band& band : BackgroundBands(kScaleWidth, kTaskScaleHeight)) {
    const PixelRows rows = BandRows(band, scale_);
    const PixelColumns columns = BandColumns(band, scale_);
    fl_rectf(columns.first, rows.first, columns.last - columns.first + 1,
             rows.last - rows.first + 1, fl_rgb_color(static_cast<uchar>(band.red), 0, 0));
  }
  fl_font(kFontArialBoldItalic, PointsToPixels(kTitlePoints, twips_per_pixel_y_));
  const PixelRect r = ToPixels(kTaskTitleRect, twips_per_pixel_x_, twips_per_pixel_y_);
  const int left = (w() - static_cast<int>(fl_width(title_.c_str()))) / 2;
  const int baseline = r.y + fl_height() - fl_descent();
  // The shadow one unit of the scale above, as on the update's window.
  const int shadow = RoundHalfEven(scale_.YToPixels(1));
  fl_color(kBlack);
  fl_draw(title_.c_str(), left, baseline - shadow);
  fl_color(kWhite);
  fl_draw(title_.c_str(), left, baseline);
}


void TaskWindow::draw() {
  if (damage() & ~FL_DAMAGE_CHILD) DrawBackdrop(0, 0, w(), h());
  draw_children();
  std::string text = "Last: " + last_run_->text() + "\n";
  for (const std::string& line : lines_) {
    text += "List: " + (line.starts_with('\b') ? line.substr(1) : line) + "\n";
  }
  text += LabelsText() + ButtonText(*act_) + ButtonText(*save_) + ButtonText(*close_);
  PublishWhenChanged(text);
}

void TaskWindow::resize(int x, int y, int w, int h) {
  const bool resized = w != this->w() || h != this->h();
  LabelledWindow::resize(x, y, w, h);
  if (!resized) return;
  // The bands stretch over the new size as they cover the first one.
  const double first_w = TwipsToPixels(kClientWidthTwips, twips_per_pixel_x_);
  const double first_h = TwipsToPixels(kTaskWindowHeightTwips, twips_per_pixel_y_);
  scale_ = DrawingScale(twips_per_pixel_x_ * first_w / w, twips_per_pixel_y_ * first_h / h);
  ForgetBackdrop();
  redraw();
}

void TaskWindow::CenterOnScreen() {
  int screen_x = 0, screen_y = 0, screen_w = 0, screen_h = 0;
  Fl::screen_xywh(screen_x, screen_y, screen_w, screen_h, 0);
  position(screen_x + (screen_w - w()) / 2, screen_y + (screen_h - h()) / 2);
}

}  // namespace kalimo
