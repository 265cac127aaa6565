/*
 * Builds the update window from control rectangles given in twips, paints its backdrop and reports
 * its words. The constructor turns the rectangles into pixels, creates the children and ties the
 * buttons and the close box to the window's std::function hooks, which are looked up at the click
 * and so may be set after construction. On drawing, the cached backdrop goes down first, then the
 * children over it, then the text of labels and buttons is published. PaintBackdrop runs only when
 * the base class needs a fresh backdrop image.
 */
#include "app/fltk/MainWindow.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <string>

#include "app/MainForm.h"
#include "app/fltk/Fonts.h"
#include "app/fltk/WindowIcon.h"
#include "app/fltk/WindowManager.h"

namespace kalimo {
namespace {

constexpr double kWindowFontPoints = 8.25;
constexpr double kInstructionPoints = 12;


// The drawing position of the window's Print: lines go down one font height
// each, x back to the left edge.
class Printer {
 public:
  // Keeps a reference to the scale, which must outlive the printer; `y_units` is the top of the
  // first line, in scale units.
  Printer(const DrawingScale& scale, double y_units) : scale_(scale), y_(y_units) {}

  // Prints `text` with its left edge at `x_units`, the top of its line at the
  // current position, then moves down one line.
  void Print(const char* text, double x_units) {
    // The position stays in fractional units and is rounded only here, so rounding errors don't
    // add up from line to line.
    const int top = RoundHalfEven(scale_.YToPixels(y_));
    if (*text != '\0') {
      // fl_draw wants the baseline, not the top: with a height of 20 and a descent of 4 it lies 16
      // pixels below `top`.
      fl_draw(text, RoundHalfEven(scale_.XToPixels(x_units)), top + fl_height() - fl_descent());
    }
    // Advances by the height of the font selected now, even for an empty text, which thus leaves a
    // blank line.
    y_ += scale_.HeightToUnits(fl_height());
  }
  // Prints `text` centred afresh on the scale width.
  void PrintCentred(const char* text) {
    // fl_width measures in the current font, so fl_font must be called before printing.
    Print(text, DrawingScale::CentredLeft(scale_.WidthToUnits(fl_width(text))));
  }

 private:
  const DrawingScale& scale_;
  double y_;
};

void StyleLabel(TransparentLabel& label, Fl_Font font, int font_pixels, Fl_Color color) {
  label.labelfont(font);
  label.labelsize(font_pixels);
  label.labelcolor(color);
}

// `hook` is the address of a std::function member of the window; an empty one makes the click do
// nothing.
void ButtonCallback(Fl_Widget*, void* hook) {
  auto& function = *static_cast<std::function<void()>*>(hook);
  if (function) function();
}

void WindowCallback(Fl_Widget* widget, void*) {
  // Escape is not a way out of this window; only the close box is.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  // The cast holds because only the MainWindow constructor installs this callback, on itself.
  auto& window = *static_cast<MainWindow*>(widget);
  if (window.on_close) window.on_close();
}

}  // namespace

void StyleButton(Fl_Button& button, int font_pixels) {
  button.box(FL_UP_BOX);
  button.down_box(FL_DOWN_BOX);
  button.color(kButtonFace);
  button.selection_color(kButtonFace);
  button.labelfont(kFontArialBold);
  button.labelsize(font_pixels);
  button.labelcolor(kBlack);
}

// The size comes from temporary scales because `scale_` doesn't exist until the base class is
// constructed.
MainWindow::MainWindow(double twips_per_pixel_x, double twips_per_pixel_y)
    : LabelledWindow(DrawingScale(twips_per_pixel_x, twips_per_pixel_y).ClientWidthPixels(),
                     DrawingScale(twips_per_pixel_x, twips_per_pixel_y).ClientHeightPixels(),
                     MainForm::kCaption, twips_per_pixel_x, twips_per_pixel_y) {
  RegisterFonts();
  // No box of its own: draw() covers the whole window with the backdrop.
  box(FL_NO_BOX);
  auto place = [&](const TwipsRect& rect) {
    return ToPixels(rect, twips_per_pixel_x_, twips_per_pixel_y_);
  };
  const int button_pixels = PointsToPixels(kButtonPoints, twips_per_pixel_y_);
  // Children in tab order: BoutonOK first, so it has the focus.
  PixelRect r = place(kBoutonOKRect);
  // Widgets created before end() become children of the window, which deletes them.
  bouton_ok_ = new Fl_Button(r.x, r.y, r.w, r.h, MainForm::kBoutonOKText);
  StyleButton(*bouton_ok_, button_pixels);
  bouton_ok_->callback(ButtonCallback, &on_bouton_ok);
  r = place(kBoutonAnnulerRect);
  bouton_annuler_ = new Fl_Button(r.x, r.y, r.w, r.h, MainForm::kBoutonAnnulerText);
  StyleButton(*bouton_annuler_, button_pixels);
  bouton_annuler_->callback(ButtonCallback, &on_bouton_annuler);

  r = place(kLabelWaitRect);
  label_wait_ = new TransparentLabel(r.x, r.y, r.w, r.h);
  StyleLabel(*label_wait_, kFontArialBoldItalic, PointsToPixels(kLabelWaitPoints, twips_per_pixel_y_),
             kWhite);
  const int status_pixels = PointsToPixels(kStatusPoints, twips_per_pixel_y_);
  r = place(kLabelStatus1Rect);
  label_status1_ = new TransparentLabel(r.x, r.y, r.w, r.h);
  StyleLabel(*label_status1_, kFontArialBold, status_pixels, kStatusText);
  r = place(kLabelStatus2Rect);
  label_status2_ = new TransparentLabel(r.x, r.y, r.w, r.h);
  StyleLabel(*label_status2_, kFontArialBold, status_pixels, kStatusText);
  end();

  // The window's own font, before PaintTitle changes its size.
  labelfont(kFontArialBoldItalic);
  labelsize(PointsToPixels(kWindowFontPoints, twips_per_pixel_y_));
  callback(WindowCallback);
  SetWindowIcon(*this);
}



void MainWindow::PaintBackdrop() {
  for (const Band& band : BackgroundBands()) {
    const PixelRows rows = BandRows(band, scale_);
    const PixelColumns columns = BandColumns(band, scale_);
    // `first` and `last` are both inclusive, hence the + 1: columns 10 to 12 are 3 pixels wide.
    fl_rectf(columns.first, rows.first, columns.last - columns.first + 1,
             rows.last - rows.first + 1, fl_rgb_color(static_cast<uchar>(band.red), 0, 0));
  }

  fl_font(kFontArialBoldItalic, PointsToPixels(kTitlePoints, twips_per_pixel_y_));
  fl_color(kBlack);
  // The shadow starts at 6 and the title at 7, so the black shows one unit above the white; the
  // white pass must come second to lie on top.
  Printer shadow(scale_, 6);
  for (const std::string& line : MainForm::kTitleLines) shadow.PrintCentred(line.c_str());
  fl_color(kWhite);
  Printer title(scale_, 7);
  for (const std::string& line : MainForm::kTitleLines) title.PrintCentred(line.c_str());

  // The instruction lines follow the white pass, in the same white, at 12 points.
  fl_font(kFontArialBoldItalic, PointsToPixels(kInstructionPoints, twips_per_pixel_y_));
  // `title` still stands below the last title line. The empty print skips one line, of the smaller
  // font's height because that font is already selected.
  title.Print("", 0);
  for (const char* line : MainForm::kInstructionLines) title.Print(line, 0);
}


void MainWindow::draw() {
  // When only children are damaged the full backdrop isn't copied again.
  if (damage() & ~FL_DAMAGE_CHILD) DrawBackdrop(0, 0, w(), h());
  draw_children();
  drawn_ = true;
  PublishWhenChanged(LabelsText() + ButtonText(bouton_ok()) + ButtonText(bouton_annuler()));
}

void MainWindow::CenterOnScreen() {
  int screen_x = 0, screen_y = 0, screen_w = 0, screen_h = 0;
  Fl::screen_xywh(screen_x, screen_y, screen_w, screen_h, 0);
  // Before the window is shown there is no frame to measure, so its extents count as zero.
  const FrameExtents frame = shown() ? GetFrameExtents(*this) : FrameExtents{};
  const TwipsPoint outer = CenterForm(
      screen_w * twips_per_pixel_x_, screen_h * twips_per_pixel_y_,
      (w() + frame.left + frame.right) * twips_per_pixel_x_,
      (h() + frame.top + frame.bottom) * twips_per_pixel_y_);
  // `outer` is the corner of the frame, while position() places the client area: an outer left of
  // 100 pixels with a 4 pixel border gives x = 104 on a screen starting at 0.
  position(screen_x + TwipsToPixels(outer.left, twips_per_pixel_x_) + frame.left,
           screen_y + TwipsToPixels(outer.top, twips_per_pixel_y_) + frame.top);
}

}  // namespace kalimo
