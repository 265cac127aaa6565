// The window's arithmetic, free of any toolkit: twips and pixels, the drawing
// scale, the painted background's bands, the control table and the centring.
// The FLTK window draws from these numbers; the tests check them alone.
#pragma once

#include <vector>

#include "app/RoundHalfEven.h"

namespace kalimo {

// A twip is 1/1440 inch; a point is 20 twips.
inline constexpr double kTwipsPerInch = 1440.0;
inline constexpr double kTwipsPerPoint = 20.0;

// Client area of the window, in twips.
inline constexpr int kClientWidthTwips = 9405;
inline constexpr int kClientHeightTwips = 5070;

// User coordinates of the drawing scale over the client area.
inline constexpr double kScaleWidth = 65.55012;
inline constexpr double kScaleHeight = 50.7;

// Twips per pixel of a screen of `dpi` dots per inch. Logical resolutions are
// whole numbers of dots per inch, so the measured value is rounded first.
double TwipsPerPixelFromDpi(double dpi);

// A length or coordinate in twips as whole pixels.
int TwipsToPixels(double twips, double twips_per_pixel);

// Font size in points as the pixel size of the font's em.
int PointsToPixels(double points, double twips_per_pixel);

struct TwipsRect {
  int left;
  int top;
  int width;
  int height;
};

struct PixelRect {
  int x;
  int y;
  int w;
  int h;
};

// Both edges are converted, so that neighbouring controls stay neighbours.
PixelRect ToPixels(const TwipsRect& rect, double twips_per_pixel_x, double twips_per_pixel_y);

// The controls, left and top edges and sizes in twips within the client area.
inline constexpr TwipsRect kBoutonOKRect{1440, 2760, 3015, 735};
inline constexpr TwipsRect kBoutonAnnulerRect{4920, 2760, 3015, 735};
inline constexpr TwipsRect kLabelWaitRect{1320, 3720, 6735, 615};
inline constexpr TwipsRect kLabelStatus1Rect{270, 4440, 8835, 255};
inline constexpr TwipsRect kLabelStatus2Rect{3600, 4680, 2175, 255};

// The small windows of the trial and the restore (TaskWindow): the same
// width, a taller client area, and their controls in twips.
inline constexpr int kTaskWindowHeightTwips = 7200;
inline constexpr TwipsRect kTaskTitleRect{0, 270, 9405, 480};
inline constexpr TwipsRect kTaskLastRunRect{180, 750, 9045, 255};
inline constexpr TwipsRect kTaskListRect{180, 1080, 9045, 3690};
inline constexpr TwipsRect kTaskWaitRect{180, 4860, 9045, 615};
inline constexpr TwipsRect kTaskStatus1Rect{180, 5520, 9045, 255};
inline constexpr TwipsRect kTaskStatus2Rect{3600, 5790, 2175, 255};
inline constexpr TwipsRect kTaskActRect{180, 6240, 2895, 735};
inline constexpr TwipsRect kTaskSaveRect{3255, 6240, 2895, 735};
inline constexpr TwipsRect kTaskCloseRect{6330, 6240, 2895, 735};

// Maps the user coordinates of the drawing scale to pixels of the client area.
class DrawingScale {
 public:
  DrawingScale(double twips_per_pixel_x, double twips_per_pixel_y);

  double XToPixels(double units) const { return units * pixels_per_unit_x_; }
  double YToPixels(double units) const { return units * pixels_per_unit_y_; }
  double WidthToUnits(double pixels) const { return pixels / pixels_per_unit_x_; }
  double HeightToUnits(double pixels) const { return pixels / pixels_per_unit_y_; }
  int ClientWidthPixels() const { return client_width_; }
  int ClientHeightPixels() const { return client_height_; }

  // Left edge, in units, of a line `text_width_units` wide centred on the scale.
  static double CentredLeft(double text_width_units) {
    return (kScaleWidth - text_width_units) / 2;
  }

 private:
  double pixels_per_unit_x_;
  double pixels_per_unit_y_;
  int client_width_;
  int client_height_;
};

// One filled rectangle of the background, in scale units, from (left, top) to
// (right, bottom), red level `red` with green and blue 0.
struct Band {
  double left;
  double top;
  double right;
  double bottom;
  int red;
};

// The background in drawing order: two units apart, three units high, the red
// level falling from 120 by 240 / n per band in single precision.
std::vector<Band> BackgroundBands(double scale_width = kScaleWidth,
                                  double scale_height = kScaleHeight);

// The rows [first, last] of a filled rectangle from `top` to `bottom` units,
// both edges included, before clipping to the client area.
struct PixelRows {
  int first;
  int last;
};
PixelRows BandRows(const Band& band, const DrawingScale& scale);
struct PixelColumns {
  int first;
  int last;
};
PixelColumns BandColumns(const Band& band, const DrawingScale& scale);

struct TwipsPoint {
  double left;
  double top;
};

// CenterForm: the outer left and top edges that put a window of the given
// outer size in the middle of the screen; all in twips.
TwipsPoint CenterForm(double screen_width_twips, double screen_height_twips,
                    double window_width_twips, double window_height_twips);

}  // namespace kalimo
