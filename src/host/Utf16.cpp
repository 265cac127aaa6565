/*
 * Tells whether bytes are UTF-16 and converts them to UTF-8. Detection and conversion share
 * EachCodePoint, which pairs surrogates and hands over each code point with the unit it came from.
 * Detection stops at the first sign of damage, while conversion writes U+FFFD and goes on.
 */
#include "host/Utf16.h"

#include "host/Utf8.h"

namespace kalimo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

char16_t UnitAt(std::string_view bytes, std::size_t at, ByteOrder order) {
  const auto first = static_cast<unsigned char>(bytes[at]);
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  return order == ByteOrder::kLittleEndian ? static_cast<char16_t>(first | second << 8)
                                           : static_cast<char16_t>(first << 8 | second);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string_view WithoutMark(std::string_view bytes, ByteOrder order) {
  // The mark is read in the given order, so FF FE is dropped as little-endian but kept as an
  // ordinary unit in big-endian.
  if (bytes.size() >= 2 && UnitAt(bytes, 0, order) == 0xFEFF) bytes.remove_prefix(2);
  return bytes;
}

// Calls `take` with each code point; false from `take` stops the walk.
template <typename Take>
void EachCodePoint(std::string_view bytes, ByteOrder order, Take take) {
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const char16_t unit = UnitAt(bytes, at, order);
    char32_t c = unit;
    if (IsHighSurrogate(unit) && at + 3 < bytes.size() &&
        IsLowSurrogate(UnitAt(bytes, at + 2, order))) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
      // below skips the low half, which would otherwise be seen as a lone surrogate.
      c = 0x10000 + ((unit - 0xD800) << 10) + (UnitAt(bytes, at + 2, order) - 0xDC00);
      at += 2;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      c = kReplacement;
    }
    if (!take(c, unit)) return;
  }
  // One byte is left over when the size is odd; no whole unit can be read from it.
  if (at < bytes.size()) take(kReplacement, 0);
}

bool DecodesCleanly(std::string_view bytes, ByteOrder order) {
  if (bytes.size() % 2 != 0) return false;
  bool clean = true;
  EachCodePoint(bytes, order, [&](char32_t c, char16_t unit) {
    // The unit tells a real U+FFFD in the text, which is clean, from one put in place of a lone
    // surrogate, whose unit is the surrogate itself.
    clean = c != 0 && !(c == kReplacement && unit != kReplacement);
    return clean;
  });
  return clean;
}

bool IsAsciiCharacter(unsigned char c) { return c != 0 && c < 0x80; }

}  // namespace

std::optional<ByteOrder> Utf16ByteOrder(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto first = static_cast<unsigned char>(bytes[0]);
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (first == 0xFF && second == 0xFE) return ByteOrder::kLittleEndian;
  if (first == 0xFE && second == 0xFF) return ByteOrder::kBigEndian;
  // Without a mark, 41 00 suggests little-endian and 00 41 big-endian. The cheap look at two bytes
  // comes first, so most other texts are not decoded in full.
  if (IsAsciiCharacter(first) && second == 0 && DecodesCleanly(bytes, ByteOrder::kLittleEndian)) {
    return ByteOrder::kLittleEndian;
  }
  if (first == 0 && IsAsciiCharacter(second) && DecodesCleanly(bytes, ByteOrder::kBigEndian)) {
    return ByteOrder::kBigEndian;
  }
  return std::nullopt;
}

std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order) {
  std::string out;
  out.reserve(bytes.size());
  EachCodePoint(WithoutMark(bytes, order), order, [&](char32_t c, char16_t) {
    AppendUtf8(out, c);
    return true;
  });
  return out;
}

}  // namespace kalimo
