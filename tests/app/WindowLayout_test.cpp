#include "app/WindowLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalimo {
namespace {

TEST(WindowLayout, TwipsPerPixelFollowsTheScreensWholeDpi) {
  const struct {
    double dpi;
    double expected;
  } cases[] = {{96, 15}, {95.905602, 15}, {95.976379, 15}, {120, 12}, {119.859909, 12}, {144, 10}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TwipsPerPixelFromDpi(c.dpi), c.expected) << c.dpi;
}

TEST(WindowLayout, FontSizesInPixels) {
  // Points of the window: 16 (title), 12 (instructions, LabelWait), 9.75
  // (buttons, status labels), 8.25 (the window's first size).
  const struct {
    double points;
    double twips_per_pixel;
    int expected;
  } cases[] = {{16, 15, 21}, {12, 15, 16}, {9.75, 15, 13}, {8.25, 15, 11},
               {16, 12, 27}, {12, 12, 20}, {9.75, 12, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(PointsToPixels(c.points, c.twips_per_pixel), c.expected) << c.points;
  }
}

TEST(WindowLayout, ClientAreaAndControlsAtNinetySixDpi) {
  const DrawingScale scale(15, 15);
  EXPECT_EQ(scale.ClientWidthPixels(), 627);
  EXPECT_EQ(scale.ClientHeightPixels(), 338);

  const struct {
    TwipsRect twips;
    PixelRect expected;
  } cases[] = {
      {kBoutonOKRect, {96, 184, 201, 49}},
      {kBoutonAnnulerRect, {328, 184, 201, 49}},
      {kLabelWaitRect, {88, 248, 449, 41}},
      {kLabelStatus1Rect, {18, 296, 589, 17}},
      {kLabelStatus2Rect, {240, 312, 145, 17}},
  };
  for (const auto& c : cases) {
    const PixelRect r = ToPixels(c.twips, 15, 15);
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}),
              (std::vector<int>{c.expected.x, c.expected.y, c.expected.w, c.expected.h}))
        << c.twips.left << "," << c.twips.top;
  }
}

TEST(WindowLayout, ClientAreaAtOneHundredTwentyDpi) {
  // 9405 / 12 = 783.75 and 5070 / 12 = 422.5, a half that goes to the even 422.
  const DrawingScale scale(12, 12);
  EXPECT_EQ(scale.ClientWidthPixels(), 784);
  EXPECT_EQ(scale.ClientHeightPixels(), 422);
}

TEST(WindowLayout, ScaleUnitsOverTheClientArea) {
  const DrawingScale scale(15, 15);
  // One vertical unit is 100 twips; the scale width spans the 9405 twips.
  EXPECT_NEAR(scale.YToPixels(1), 100.0 / 15, 1e-9);
  EXPECT_NEAR(scale.YToPixels(kScaleHeight), 338, 1e-9);
  EXPECT_NEAR(scale.XToPixels(kScaleWidth), 627, 1e-9);
  // A line 300 pixels wide is centred with its left edge at (627 - 300) / 2.
  EXPECT_NEAR(scale.XToPixels(DrawingScale::CentredLeft(scale.WidthToUnits(300))), 163.5, 1e-9);
  // A line wider than the window starts left of it.
  EXPECT_LT(DrawingScale::CentredLeft(scale.WidthToUnits(700)), 0);
}

TEST(BackgroundBands, TwentySixBandsFallingFrom120To2) {
  const std::vector<Band> bands = BackgroundBands();
  const std::vector<int> expected = {120, 115, 111, 106, 101, 96, 92, 87, 82, 78, 73, 68, 64,
                                     59,  54,  49,  45,  40,  35, 31, 26, 21, 16, 12, 7,  2};
  std::vector<int> reds;
  for (const Band& band : bands) reds.push_back(band.red);
  EXPECT_EQ(reds, expected);
  for (std::size_t k = 0; k < bands.size(); ++k) {
    // From (-1, i - 1) to (w, i + 2) with i = 2k and w = round(65.55012) = 66.
    const double i = 2.0 * static_cast<double>(k);
    EXPECT_EQ((std::vector<double>{bands[k].left, bands[k].top, bands[k].right, bands[k].bottom}),
              (std::vector<double>{-1, i - 1, 66, i + 2}))
        << k;
  }
}

TEST(BackgroundBands, TwentySixBandsWhateverTheScale) {
  // The count follows the scale, not the pixels: n = round(height) = 51.
  EXPECT_EQ(BackgroundBands(65.55012, 50.7).size(), 26u);
  EXPECT_EQ(BackgroundBands(10, 50.4).size(), 26u);
  // n = 50: i = 0 .. 50, still 26 bands, and the last one reaches 120 - 25 * 4.8.
  const std::vector<Band> bands = BackgroundBands(65.55012, 50.0);
  ASSERT_EQ(bands.size(), 26u);
  EXPECT_EQ(bands.back().red, 0);
}

TEST(BackgroundBands, EachBandShowsTwoUnitsOnScreen) {
  // Later bands cover the first unit of each band; what shows of band k is
  // the rows from its own top to the next band's top; its middle row is
  // 2k units down.
  const DrawingScale scale(15, 15);
  const std::vector<Band> bands = BackgroundBands();
  for (std::size_t k = 0; k < bands.size(); ++k) {
    const PixelRows rows = BandRows(bands[k], scale);
    const int middle = RoundHalfEven(scale.YToPixels(2.0 * static_cast<double>(k)));
    const int next_top = k + 1 < bands.size() ? BandRows(bands[k + 1], scale).first : 338;
    EXPECT_LE(rows.first, middle) << k;
    EXPECT_LT(middle, next_top) << k;
    const PixelColumns columns = BandColumns(bands[k], scale);
    EXPECT_LE(columns.first, 0);
    EXPECT_GE(columns.last, 626);
  }
}

TEST(CenterForm, PutsTheOuterWindowInTheMiddleOfTheScreen) {
  const struct {
    double screen_w, screen_h, window_w, window_h, left, top;
  } cases[] = {
      // 1280 × 1024 pixels at 15 twips, a frameless 627 × 338 window.
      {19200, 15360, 9405, 5070, 4897.5, 5145},
      // The same window inside a frame of 4 + 4 by 24 + 4 pixels.
      {19200, 15360, 9525, 5490, 4837.5, 4935},
      // A window larger than the screen goes off its top-left corner.
      {9000, 6000, 9405, 6070, -202.5, -35},
  };
  for (const auto& c : cases) {
    const TwipsPoint p = CenterForm(c.screen_w, c.screen_h, c.window_w, c.window_h);
    EXPECT_DOUBLE_EQ(p.left, c.left);
    EXPECT_DOUBLE_EQ(p.top, c.top);
  }
  // In pixels, 4897.5 twips is 326.5, a half that goes to 326.
  EXPECT_EQ(TwipsToPixels(4897.5, 15), 326);
}

}  // namespace
}  // namespace kalimo
