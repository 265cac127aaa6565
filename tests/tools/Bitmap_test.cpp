/*
 * Checks the bytes of generated bitmaps: the header fields against the requested size, and the
 * pixels for their dependence on the seed.
 */
#include "sample/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kalimo::sample {
namespace {

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  // The top byte is widened before its shift, since a value of 128 or more would reach the sign
  // bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

TEST(BitmapTest, HeaderDescribesTheFile) {
  // Rows of 3 bytes a pixel, each padded to a multiple of 4 bytes.
  struct Case {
    int width, height;
    std::size_t file_size;
  };
  // For 5x3, a row of 15 bytes is padded to 16, so the file has 54 + 16 * 3 = 102 bytes; 4x1 needs
  // no padding.
  for (Case c : {Case{16, 16, 54 + 48 * 16}, Case{5, 3, 54 + 16 * 3}, Case{1, 1, 54 + 4},
                 Case{2, 2, 54 + 8 * 2}, Case{4, 1, 54 + 12}}) {
    const Bytes bmp = MakeGradientBitmap(c.width, c.height, 1);
    // Stops here on a wrong size, because the reads below assume a full header.
    ASSERT_EQ(bmp.size(), c.file_size) << c.width << "x" << c.height;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 10), 54u);  // pixels follow the two headers
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(Le32(bmp, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(bmp[28], 24);
  }
}

TEST(BitmapTest, SeedsGiveDifferentPicturesAndTheSameSeedTheSame) {
  EXPECT_NE(MakeGradientBitmap(16, 16, 1), MakeGradientBitmap(16, 16, 2));
  EXPECT_EQ(MakeGradientBitmap(16, 16, 7), MakeGradientBitmap(16, 16, 7));
}

}  // namespace
}  // namespace kalimo::sample
