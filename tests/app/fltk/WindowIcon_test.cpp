/*
 * Checks that the packaged PNG decodes to exactly the bytes WindowIconPixels() returns, so that
 * the icon file and the icon in the program cannot drift apart.
 */
#include "app/fltk/WindowIcon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kalimo {
namespace {

// The pixels of an image file as ImageMagick decodes them: RGB, 8 bits.
std::vector<unsigned char> DecodedPixels(const std::string& path) {
  const std::string command = "/usr/bin/convert '" + path + "' -depth 8 rgb:-";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<unsigned char> pixels;
  if (!pipe) return pixels;
  unsigned char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    pixels.insert(pixels.end(), buffer, buffer + n);
  }
  return pixels;
}

TEST(WindowIconTest, TheMenuIconFileHoldsTheWindowsIcon) {
  const std::vector<unsigned char> pixels = WindowIconPixels();
  // Three bytes a pixel, as in convert's rgb output. A wrong size stops the test before the pixels
  // are compared.
  ASSERT_EQ(pixels.size(), std::size_t{kWindowIconSide * kWindowIconSide * 3});
  EXPECT_EQ(DecodedPixels(KALIMO_SOURCE_DIR "/packaging/kalimo-update.png"), pixels);
}

}  // namespace
}  // namespace kalimo
