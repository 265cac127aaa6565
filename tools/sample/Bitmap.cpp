/*
 * Writes a BMP byte by byte: both headers, then the pixel rows, with PutLe appending each number
 * lowest byte first. Fields follow one another without offsets, so their order and widths must
 * stay as they are.
 */
#include "sample/Bitmap.h"

#include <cstdint>

namespace kalimo::sample {
namespace {

void PutLe(Bytes& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

Bytes MakeGradientBitmap(int width, int height, int seed) {
  // A width of 5 needs 15 bytes, and 18 / 4 * 4 gives 16, one of them padding.
  const int row_size = (width * 3 + 3) / 4 * 4;  // rows are padded to 4 bytes
  const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(row_size * height);
  Bytes out;
  out.reserve(54 + pixel_bytes);
  // File header.
  out.push_back('B');
  out.push_back('M');
  PutLe(out, 54 + pixel_bytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  // Info header (BITMAPINFOHEADER).
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  // A positive height means rows run bottom to top, so y = 0 is the lowest.
  PutLe(out, static_cast<std::uint32_t>(height), 4);
  PutLe(out, 1, 2);   // planes
  PutLe(out, 24, 2);  // bits per pixel
  PutLe(out, 0, 4);   // no compression
  PutLe(out, pixel_bytes, 4);
  PutLe(out, 2835, 4);  // 72 dpi
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  const int base_r = (seed * 73) % 256;
  const int base_g = (seed * 151 + 80) % 256;
  const int base_b = (seed * 29 + 160) % 256;
  // The largest x + y, so t runs from 0 to 255; 1 avoids dividing by zero for a single pixel.
  const int span = width + height > 2 ? width + height - 2 : 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int t = (x + y) * 255 / span;
      // BMP stores blue, green, red.
      out.push_back(static_cast<unsigned char>((base_b + t) % 256));
      out.push_back(static_cast<unsigned char>((base_g + t / 2) % 256));
      out.push_back(static_cast<unsigned char>((base_r + 255 - t) % 256));
    }
    for (int pad = width * 3; pad < row_size; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace kalimo::sample
