/*
 * Checks how raw bytes are recognised as UTF-16 and turned into UTF-8. Utf16ByteOrder gives a byte
 * order or nothing, and Utf16ToUtf8 takes that order as its second argument.
 */
#include "host/Utf16.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kalimo {
namespace {

// Without a mark, the text must have an even length, begin with an ASCII character and hold
// neither a NUL character nor a lone surrogate. Byte lengths are given because the literals
// contain NULs.
TEST(Utf16ByteOrderTest, TellsUtf16TextFromSingleByteText) {
  using enum ByteOrder;
  const struct {
    const char* what;
    std::string bytes;
    std::optional<ByteOrder> expected;
  } cases[] = {
      {"little-endian mark", std::string("\xFF\xFE", 2), kLittleEndian},
      {"big-endian mark", std::string("\xFE\xFF", 2), kBigEndian},
      {"ASCII little-endian", std::string("[\0F\0]\0", 6), kLittleEndian},
      {"ASCII big-endian", std::string("\0[\0F\0]", 6), kBigEndian},
      {"accented little-endian", std::string("X\0=\0\xE9\0", 6), kLittleEndian},
      {"surrogate pair", std::string("X\0=\0\x3D\xD8\x3F\xDE", 8), kLittleEndian},
      {"plain ASCII", "[Files]\n", std::nullopt},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[F]", std::nullopt},
      {"odd length", std::string("[\0F\0]", 5), std::nullopt},
      {"a NUL character inside", std::string("[\0\0\0", 4), std::nullopt},
      {"a lone surrogate", std::string("[\0\x3D\xD8", 4), std::nullopt},
      {"a first character beyond ASCII", std::string("\xE9\0X\0", 4), std::nullopt},
      {"too short", "[", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ByteOrder(c.bytes), c.expected) << c.what;
}

TEST(Utf16ToUtf8Test, DecodesAndReplacesWhatIsNotText) {
  EXPECT_EQ(Utf16ToUtf8(std::string("\xFF\xFEX\0\xE9\0", 6), ByteOrder::kLittleEndian), "Xé");
  EXPECT_EQ(Utf16ToUtf8(std::string("\xFE\xFF\0X\x20\xAC", 6), ByteOrder::kBigEndian), "X€");
  EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8\x3F\xDE", 4), ByteOrder::kLittleEndian), "😿");
  // A high surrogate without its partner becomes U+FFFD, and the unit after it is still decoded by
  // itself.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8X\0", 4), ByteOrder::kLittleEndian), "\uFFFDX");
  // The single byte left over at the end becomes U+FFFD and is not dropped.
  EXPECT_EQ(Utf16ToUtf8(std::string("X\0Y", 3), ByteOrder::kLittleEndian), "X\uFFFD");
}

}  // namespace
}  // namespace kalimo
