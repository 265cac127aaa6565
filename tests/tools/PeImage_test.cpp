/*
 * Checks the executable images built by MakePeImage and written by WritePeFile. Describe reads the
 * header fields back at their offsets in the PE format and puts them on one line, so each
 * combination of width and version is compared as a single string.
 */
#include "pe/PeImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TempDir.h"

namespace kalimo::pe {
namespace {

using Image = std::vector<unsigned char>;

// at() throws past the end, so an image that is too short fails the test instead of being read out
// of bounds.
unsigned Get16(const Image& image, std::size_t at) { return image.at(at) | image.at(at + 1) << 8; }
std::uint32_t Get32(const Image& image, std::size_t at) {
  return Get16(image, at) | static_cast<std::uint32_t>(Get16(image, at + 2)) << 16;
}

// The header fields a loader checks first, read back from the bytes.
std::string Describe(const Image& image) {
  // The DOS header holds the offset of the PE signature at 0x3C. The signature takes 4 bytes and
  // the file header 20, which puts the optional header at pe + 24.
  const std::size_t pe = Get32(image, 0x3C);
  const std::size_t optional = pe + 24;
  const bool wide = Get16(image, optional) == 0x20B;
  // The directories start 16 bytes later in the 64-bit form. With 16 entries of 8 bytes the
  // optional header is 96 + 128 = 224 or 112 + 128 = 240 bytes, the sizes expected below.
  const std::size_t directories = optional + (wide ? 112 : 96);
  std::string out;
  out += image[0] == 'M' && image[1] == 'Z' ? "MZ" : "?";
  out += Get32(image, pe) == 0x4550 ? " PE" : " ?";
  out += " machine=" + std::to_string(Get16(image, pe + 4));
  out += " sections=" + std::to_string(Get16(image, pe + 6));
  out += " optional=" + std::to_string(Get16(image, pe + 20));
  out += " magic=" + std::to_string(Get16(image, optional));
  out += " directories=" + std::to_string(Get32(image, optional + (wide ? 108 : 92)));
  // The resource directory is the third entry, hence 2 * 8 = 16 bytes in.
  out += " resource_rva=" + std::to_string(Get32(image, directories + 16));
  out += " size=" + std::to_string(image.size());
  return out;
}

// Machine 332 is x86 and 34404 is x64. Without a version there is no section, the resource address
// is 0 and the file is 512 bytes shorter.
TEST(PeImageTest, WritesTheHeadersOfBothKinds) {
  using Version = std::array<std::uint16_t, 4>;
  const struct {
    PeImageOptions options;
    std::string expected;
  } cases[] = {
      {{false, Version{3, 0, 0, 0}},
       "MZ PE machine=332 sections=1 optional=224 magic=267 directories=16 resource_rva=4096 "
       "size=1024"},
      {{true, Version{3, 0, 0, 0}},
       "MZ PE machine=34404 sections=1 optional=240 magic=523 directories=16 resource_rva=4096 "
       "size=1024"},
      {{false, std::nullopt},
       "MZ PE machine=332 sections=0 optional=224 magic=267 directories=16 resource_rva=0 "
       "size=512"},
      {{true, std::nullopt},
       "MZ PE machine=34404 sections=0 optional=240 magic=523 directories=16 resource_rva=0 "
       "size=512"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(MakePeImage(c.options)), c.expected);
}

TEST(PeImageTest, WritesTheImageToAFile) {
  testing::TempDir dir;
  const PeImageOptions options{true, std::array<std::uint16_t, 4>{2, 5, 0, 0}};
  WritePeFile(dir.File("Kalimo.exe"), options);
  std::ifstream in(dir.File("Kalimo.exe"), std::ios::binary);
  const Image written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, MakePeImage(options));
  // The parent folder is missing: WritePeFile must report that, not create it.
  EXPECT_THROW(WritePeFile(dir.File("missing/Kalimo.exe"), options), std::runtime_error);
}

}  // namespace
}  // namespace kalimo::pe
