/*
 * Converts the window's measures from twips, points and drawing units to whole pixels, and
 * computes the bands of the red background. Results depend only on the arguments and the header's
 * constants, and rounding is left to the last step of each conversion.
 */
#include "app/WindowLayout.h"

namespace kalimo {

double TwipsPerPixelFromDpi(double dpi) {
  // A measured 95.8 dpi counts as 96 and gives 15 twips a pixel.
  return kTwipsPerInch / RoundHalfEven(dpi);
}

int TwipsToPixels(double twips, double twips_per_pixel) {
  return RoundHalfEven(twips / twips_per_pixel);
}

int PointsToPixels(double points, double twips_per_pixel) {
  return RoundHalfEven(points * kTwipsPerPoint / twips_per_pixel);
}

PixelRect ToPixels(const TwipsRect& rect, double twips_per_pixel_x, double twips_per_pixel_y) {
  const int x = TwipsToPixels(rect.left, twips_per_pixel_x);
  const int y = TwipsToPixels(rect.top, twips_per_pixel_y);
  // The size is the difference of rounded edges: at 10 twips a pixel, left 14 and width 14 give
  // edges 1 and 3, so 2 pixels, where the width alone would round to 1.
  const int right = TwipsToPixels(rect.left + rect.width, twips_per_pixel_x);
  const int bottom = TwipsToPixels(rect.top + rect.height, twips_per_pixel_y);
  return {x, y, right - x, bottom - y};
}

DrawingScale::DrawingScale(double twips_per_pixel_x, double twips_per_pixel_y)
    : pixels_per_unit_x_(kClientWidthTwips / kScaleWidth / twips_per_pixel_x),
      pixels_per_unit_y_(kClientHeightTwips / kScaleHeight / twips_per_pixel_y),
      client_width_(TwipsToPixels(kClientWidthTwips, twips_per_pixel_x)),
      client_height_(TwipsToPixels(kClientHeightTwips, twips_per_pixel_y)) {}

std::vector<Band> BackgroundBands(double scale_width, double scale_height) {
  const int n = RoundHalfEven(scale_height);
  const int w = RoundHalfEven(scale_width);
  // The level and its step are single-precision numbers; the rounding of the
  // accumulated float is what gives 115, 111, ... 7, 2.
  float level = 120.0f;
  // With the default height n is 51 and the step about -4.71; 26 bands follow.
  const float step = -240.0f / static_cast<float>(n);
  std::vector<Band> bands;
  for (int i = 0; i <= n; i += 2) {
    bands.push_back({-1.0, i - 1.0, static_cast<double>(w), i + 2.0, RoundHalfEven(level)});
    level += step;
  }
  return bands;
}

// At 15 twips a pixel the first band, -1 to 2 units, covers rows -7 to 13 and the second starts at
// row 7, so drawing order matters.
PixelRows BandRows(const Band& band, const DrawingScale& scale) {
  return {RoundHalfEven(scale.YToPixels(band.top)), RoundHalfEven(scale.YToPixels(band.bottom))};
}

PixelColumns BandColumns(const Band& band, const DrawingScale& scale) {
  return {RoundHalfEven(scale.XToPixels(band.left)), RoundHalfEven(scale.XToPixels(band.right))};
}

TwipsPoint CenterForm(double screen_width_twips, double screen_height_twips,
                      double window_width_twips, double window_height_twips) {
  return {(screen_width_twips - window_width_twips) / 2,
          (screen_height_twips - window_height_twips) / 2};
}

}  // namespace kalimo
