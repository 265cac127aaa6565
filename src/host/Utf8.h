// UTF-8, the one place that reads it: a sequence decoded, a code point
// written, a text counted in characters or cut without splitting a sequence.
// A "character" is a valid shortest-form sequence, or a byte that starts none
// (so a text that is not UTF-8 still counts and cuts, byte by byte).
//
// The catalogue engine folds text on its own (catalogue/detail/TextFold.cpp):
// it links nothing of the tool's and only needs two-byte Latin letters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kalimo {

struct Utf8Sequence {
  char32_t code = 0;
  std::size_t length = 0;  // in bytes, 1 to 4
};

// The sequence at `text[at]`; nothing when the bytes there are not a valid,
// shortest-form sequence (overlong forms, surrogates and code points past
// U+10FFFF included) or `at` is past the end.
std::optional<Utf8Sequence> DecodeUtf8(std::string_view text, std::size_t at = 0);

void AppendUtf8(std::string& out, char32_t c);

// True when the whole of `text` is valid UTF-8 (pure ASCII included).
bool IsValidUtf8(std::string_view text);

// The characters of `text`.
std::size_t CharacterCount(std::string_view text);

// The length in bytes of the first `characters` characters of `text` (all of
// it when it holds fewer).
std::size_t FirstCharactersLength(std::string_view text, std::size_t characters);

// The longest length of at most `bytes` bytes at which `text` can be cut
// without splitting a sequence: a cut never leaves a continuation byte first
// in what follows.
std::size_t Utf8CutPoint(std::string_view text, std::size_t bytes);

}  // namespace kalimo
