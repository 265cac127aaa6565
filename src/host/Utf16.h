// UTF-16 text, as Windows editors save a "Unicode" file: little- or
// big-endian, with or without its byte order mark.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalimo {

enum class ByteOrder { kLittleEndian, kBigEndian };

// The byte order of `bytes` when they are UTF-16 text: told by a byte order
// mark (FF FE or FE FF), else, for a text without one, by its first
// character being ASCII (an ASCII byte beside a zero byte, which no
// single-byte text starts with) and the whole decoding without a NUL or a
// lone surrogate. Nothing for any other text.
std::optional<ByteOrder> Utf16ByteOrder(std::string_view bytes);

// `bytes` read as UTF-16 in `order` (a leading byte order mark dropped),
// written as UTF-8; a lone surrogate or an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order);

}  // namespace kalimo
