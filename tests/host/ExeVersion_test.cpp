/*
 * Builds small PE images with a chosen version, or none, and checks what is read back, from a path
 * with GetExeVersion and from bytes in memory with ReadExeVersion. The later tests damage a good
 * image by cutting it, flipping bytes, overwriting words or breaking one named structure. The rule
 * they share is that damage may lose the version but must not produce an unrelated one. To tell
 * the two apart, they locate the version word through the signature of the fixed information and
 * change the image through little-endian helpers.
 */
#include "host/ExeVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "TempDir.h"
#include "pe/PeImage.h"

namespace kalimo {
namespace {

using testing::TempDir;
using testing::WriteTextFile;
using Image = std::vector<unsigned char>;
using Version = std::array<std::uint16_t, 4>;

Image MakeImage(bool is_64_bit, std::optional<Version> version) {
  return pe::MakePeImage({is_64_bit, version});
}

// Reads little-endian, starting from the highest byte: 01 00 03 00 gives 0x00030001. An offset
// beyond the image throws through at().
std::uint32_t Get32(const Image& image, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | image.at(at + i);
  return value;
}

void Set32(Image& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image.at(at + i) = static_cast<unsigned char>(value >> (8 * i));
}

void Set16(Image& image, std::size_t at, std::uint16_t value) {
  image.at(at) = static_cast<unsigned char>(value);
  image.at(at + 1) = static_cast<unsigned char>(value >> 8);
}

// Where the fixed version information starts: its signature's bytes.
std::size_t FixedInfoAt(const Image& image) {
  // The signature 0xFEEF04BD as it lies in the file, lowest byte first.
  const unsigned char signature[] = {0xBD, 0x04, 0xEF, 0xFE};
  auto it = std::search(image.begin(), image.end(), std::begin(signature), std::end(signature));
  EXPECT_NE(it, image.end());
  return static_cast<std::size_t>(it - image.begin());
}

TEST(GetExeVersionTest, ReadsTheFileVersionWord) {
  const struct {
    Version version;
    std::int32_t expected;
  } cases[] = {
      {{3, 0, 0, 0}, 0x00030000}, {{3, 12, 7, 9}, 0x0003000C},         {{2, 99, 0, 0}, 0x00020063},
      {{2, 5, 0, 0}, 0x00020005}, {{32768, 0, 0, 0}, -2147483647 - 1}, {{65535, 65535, 1, 1}, -1},
  };
  TempDir dir;
  for (bool is_64_bit : {false, true}) {
    for (const auto& c : cases) {
      const std::string path = dir.File("Kalimo.exe");
      pe::WritePeFile(path, {is_64_bit, c.version});
      EXPECT_EQ(GetExeVersion(path), c.expected)
          << c.version[0] << "." << c.version[1] << (is_64_bit ? " 64-bit" : " 32-bit");
    }
  }
}

TEST(GetExeVersionTest, NoVersionGivesNothing) {
  TempDir dir;
  pe::WritePeFile(dir.File("none32.exe"), {false, std::nullopt});
  pe::WritePeFile(dir.File("none64.exe"), {true, std::nullopt});
  // Two files fail at different depths: one has no bytes at all, the other starts with the right
  // "MZ" but has no PE structure behind it. missing.exe is never created.
  WriteTextFile(dir.path() / "empty.exe", "");
  WriteTextFile(dir.path() / "text.exe", "MZ this is not an executable\n");
  for (const char* name : {"none32.exe", "none64.exe", "empty.exe", "text.exe", "missing.exe"}) {
    EXPECT_EQ(GetExeVersion(dir.File(name)), std::nullopt) << name;
  }
  EXPECT_EQ(GetExeVersion(dir.path().string()), std::nullopt) << "a folder";
}

TEST(ReadExeVersionTest, TruncatedImagesGiveNothingOrTheVersion) {
  for (bool is_64_bit : {false, true}) {
    const Image image = MakeImage(is_64_bit, Version{3, 1, 0, 0});
    // The version word lies 8 bytes after the signature and is 4 bytes long, so an image cut
    // before offset 12 cannot contain it whole.
    const std::size_t version_end = FixedInfoAt(image) + 12;
    for (std::size_t length = 0; length < image.size(); ++length) {
      const Image cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
      const std::optional<std::int32_t> result = ReadExeVersion(cut);
      if (length < version_end) {
        EXPECT_EQ(result, std::nullopt) << length;
      } else {
        // Past the word both answers are accepted: the value is there, but the sizes declared
        // around it may reach beyond the cut.
        EXPECT_TRUE(result == std::nullopt || result == 0x00030001) << length;
      }
    }
  }
}

// Every byte flipped in turn: the parser either refuses the image, reads the
// same version, or, when the byte is in the version word, reads it flipped.
TEST(ReadExeVersionTest, FlippedBytesNeverGiveAnUnrelatedVersion) {
  for (bool is_64_bit : {false, true}) {
    const Image image = MakeImage(is_64_bit, Version{3, 1, 0, 0});
    const std::size_t word = FixedInfoAt(image) + 8;
    for (std::size_t at = 0; at < image.size(); ++at) {
      Image copy = image;
      // Inverting all eight bits guarantees that the byte really changes.
      copy[at] ^= 0xFF;
      const std::optional<std::int32_t> result = ReadExeVersion(copy);
      if (at >= word && at < word + 4) {
        // The expected value is taken from the damaged copy: flipping the lowest byte of
        // 0x00030001 must give 0x000300FE. Nothing but the word itself has changed, so refusing
        // the image would be wrong here.
        EXPECT_EQ(result, static_cast<std::int32_t>(Get32(copy, word))) << at;
      } else {
        EXPECT_TRUE(result == std::nullopt || result == 0x00030001) << at;
      }
    }
  }
}

TEST(ReadExeVersionTest, RandomWordsNeverGiveAnUnrelatedVersion) {
  // A fixed seed makes each run damage the same places, so a failure can be repeated.
  std::mt19937 random(20260101);
  for (bool is_64_bit : {false, true}) {
    const Image image = MakeImage(is_64_bit, Version{3, 1, 0, 0});
    const std::size_t word = FixedInfoAt(image) + 8;
    const std::uint32_t absurd[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0, 0x1000};
    for (int round = 0; round < 4000; ++round) {
      Image copy = image;
      // Offsets are multiples of four, and the last one still leaves room for a whole word. The
      // comparison with `word` below relies on the version word being aligned in the same way;
      // otherwise a write could change part of it unnoticed.
      const std::size_t at = 4 * (random() % (copy.size() / 4));
      const std::uint32_t value =
          round % 2 ? absurd[random() % std::size(absurd)] : static_cast<std::uint32_t>(random());
      Set32(copy, at, value);
      const std::optional<std::int32_t> result = ReadExeVersion(copy);
      if (at == word) {
        EXPECT_EQ(result, static_cast<std::int32_t>(value));
      } else {
        EXPECT_TRUE(result == std::nullopt || result == 0x00030001) << at << " " << value;
      }
    }
  }
}

// Named corruptions of the structures the parser walks, each refused.
TEST(ReadExeVersionTest, MalformedStructuresGiveNothing) {
  for (bool is_64_bit : {false, true}) {
    const Image image = MakeImage(is_64_bit, Version{3, 0, 0, 0});
    // The intact image must be readable first; otherwise each corruption below would seem to be
    // refused for its own reason.
    ASSERT_EQ(ReadExeVersion(image), 0x00030000);
    // The walk follows the PE layout: offset 0x3C holds the position of the 4-byte signature, then
    // come the 20-byte COFF header and the optional header.
    const std::size_t pe = Get32(image, 0x3C);
    const std::size_t coff = pe + 4;
    const std::size_t optional = coff + 20;
    // The data directories start 16 bytes later in a 64-bit image, and their count is the 4 bytes
    // just before them. Each entry takes 8 bytes, so the resource entry, the third, is at
    // `directories + 16`.
    const std::size_t directories = optional + (is_64_bit ? 112 : 96);
    const std::size_t count_at = optional + (is_64_bit ? 108 : 92);
    // The section table follows the optional header, whose 16-bit length is stored at byte 16 of
    // the COFF header.
    const std::size_t section = optional + (image[coff + 16] | image[coff + 17] << 8);
    const std::size_t rsrc = Get32(image, section + 20);
    // The version block opens with 6 bytes of lengths and type, then its key of 15 UTF-16
    // characters and a terminator, 32 bytes; 2 bytes of padding bring the fixed information to
    // offset 40.
    const std::size_t block = FixedInfoAt(image) - 40;
    // The three directories, each a 16-byte header and one entry, then the data entry.
    const std::size_t type_entry = rsrc + 16, name_entry = rsrc + 40, language_entry = rsrc + 64;
    // Three directories of 24 bytes each end at 72, where the data entry begins.
    const std::size_t data_entry = rsrc + 72;

    // Each change breaks one structure and leaves the others whole, so a refusal points to the
    // check concerned. In a directory entry the high bit of the offset marks a subdirectory:
    // 0x80000000 leads back to the root, while plain 72 is taken as a leaf.
    const struct {
      const char* what;
      std::function<void(Image&)> corrupt;
    } cases[] = {
        {"no MZ", [&](Image& i) { i[0] = 'X'; }},
        {"no PE signature", [&](Image& i) { i[pe + 1] = 'X'; }},
        {"PE header beyond the file", [&](Image& i) { Set32(i, 0x3C, 0xFFFFFFFC); }},
        {"PE header at the very end",
         [&](Image& i) { Set32(i, 0x3C, static_cast<std::uint32_t>(i.size() - 2)); }},
        {"unknown optional header", [&](Image& i) { Set16(i, optional, 0x107); }},
        {"too few data directories", [&](Image& i) { Set32(i, count_at, 2); }},
        {"optional header too short", [&](Image& i) { Set16(i, coff + 16, 96); }},
        {"optional header absurdly long", [&](Image& i) { Set16(i, coff + 16, 0xFFFF); }},
        {"no resource directory", [&](Image& i) { Set32(i, directories + 16, 0); }},
        {"resource directory far away", [&](Image& i) { Set32(i, directories + 16, 0xFFFFFFF0); }},
        {"no sections", [&](Image& i) { Set16(i, coff + 2, 0); }},
        {"65535 sections", [&](Image& i) { Set16(i, coff + 2, 0xFFFF); }},
        {"section data beyond the file", [&](Image& i) { Set32(i, section + 20, 0xFFFFFE00); }},
        {"section at the wrong address", [&](Image& i) { Set32(i, section + 12, 0x5000); }},
        {"65535 type entries",
         [&](Image& i) {
           Set16(i, rsrc + 14, 0xFFFF);
           Set16(i, rsrc + 12, 0xFFFF);
         }},
        {"no version type", [&](Image& i) { Set32(i, type_entry, 3); }},
        {"version type as a name", [&](Image& i) { Set32(i, type_entry, 0x80000010); }},
        {"type entry points at itself", [&](Image& i) { Set32(i, type_entry + 4, 0x80000000); }},
        {"type entry is a leaf", [&](Image& i) { Set32(i, type_entry + 4, 72); }},
        {"type subdirectory far away", [&](Image& i) { Set32(i, type_entry + 4, 0xFFFFFFFF); }},
        {"no name 1", [&](Image& i) { Set32(i, name_entry, 2); }},
        {"language level points at the root",
         [&](Image& i) { Set32(i, language_entry + 4, 0x80000000); }},
        {"no language", [&](Image& i) { Set16(i, rsrc + 48 + 14, 0); }},
        {"leaf far away", [&](Image& i) { Set32(i, language_entry + 4, 0x7FFFFFF0); }},
        {"data beyond the section", [&](Image& i) { Set32(i, data_entry, 0x1000 + 0x1F0); }},
        {"data far away", [&](Image& i) { Set32(i, data_entry, 0xFFFFFFF0); }},
        {"data size absurd", [&](Image& i) { Set32(i, data_entry + 4, 0xFFFFFFFF); }},
        {"data too small", [&](Image& i) { Set32(i, data_entry + 4, 60); }},
        {"block length too small", [&](Image& i) { Set16(i, block, 80); }},
        {"block longer than the data", [&](Image& i) { Set16(i, block, 200); }},
        {"no fixed information", [&](Image& i) { Set16(i, block + 2, 0); }},
        {"fixed information too short", [&](Image& i) { Set16(i, block + 2, 8); }},
        {"wrong key", [&](Image& i) { i[block + 6] = 'W'; }},
        {"wrong signature", [&](Image& i) { i[block + 40] ^= 1; }},
    };
    for (const auto& c : cases) {
      // A fresh copy for each case keeps the corruptions from adding up.
      Image copy = image;
      c.corrupt(copy);
      EXPECT_EQ(ReadExeVersion(copy), std::nullopt)
          << c.what << (is_64_bit ? " 64-bit" : " 32-bit");
    }
    // A section that claims more than the file holds still gives what it holds.
    Image claims_more = image;
    // Only the declared raw size changes, not the data, so the size has to be limited to the end
    // of the file rather than refused.
    Set32(claims_more, section + 16, 0xFFFFFFFF);
    EXPECT_EQ(ReadExeVersion(claims_more), 0x00030000);
  }
}

}  // namespace
}  // namespace kalimo
