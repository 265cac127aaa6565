#include "app/fltk/WindowIcon.h"

#include <FL/Fl_Image.H>
#include <FL/Fl_Window.H>

#include <array>
#include <vector>

namespace kalimo {
namespace {

constexpr int kSide = kWindowIconSide;
constexpr int kCell = 3;  // each glyph cell is 3 × 3 pixels

// The letter K, 7 cells wide and 9 high.
constexpr std::array<const char*, 9> kGlyph = {
    "XX...XX", "XX..XX.", "XX.XX..", "XXXX...", "XXX....",
    "XXXX...", "XX.XX..", "XX..XX.", "XX...XX"};

// Fifteen reds from the top of the gradient to its foot, plus white: 16 colours.
unsigned char GradientRed(int row) {
  const int level = row * 14 / (kSide - 1);  // 0 .. 14
  return static_cast<unsigned char>(120 - level * 8);
}

bool InGlyph(int x, int y) {
  const int left = (kSide - 7 * kCell) / 2;
  const int top = (kSide - 9 * kCell) / 2;
  const int column = (x - left) / kCell;
  const int line = (y - top) / kCell;
  if (x < left || y < top || column >= 7 || line >= 9) return false;
  return kGlyph[line][column] == 'X';
}

}  // namespace

std::vector<unsigned char> WindowIconPixels() {
  std::vector<unsigned char> pixels;
  pixels.reserve(kSide * kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (InGlyph(x, y)) {
        pixels.insert(pixels.end(), {255, 255, 255});
      } else {
        pixels.insert(pixels.end(), {GradientRed(y), 0, 0});
      }
    }
  }
  return pixels;
}

void SetWindowIcon(Fl_Window& window) {
  const std::vector<unsigned char> pixels = WindowIconPixels();
  // The window keeps its own copy of the image.
  const Fl_RGB_Image icon(pixels.data(), kSide, kSide, 3);
  window.icon(&icon);
}

}  // namespace kalimo
