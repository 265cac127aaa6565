#include "host/Utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kalimo {
namespace {

// "é" is C3 A9, "€" E2 82 AC, "😀" F0 9F 98 80.
TEST(Utf8Test, DecodesValidSequencesAndRefusesTheOthers) {
  struct Case {
    std::string text;
    std::size_t at;
    std::optional<char32_t> code;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"a", 0, U'a', 1},
      {"\xC3\xA9", 0, U'\u00E9', 2},
      {"x\xE2\x82\xAC", 1, U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", 0, U'\U0001F600', 4},
      {"\xC3\xA9", 1, std::nullopt, 0},            // a continuation byte starts nothing
      {"\xC3", 0, std::nullopt, 0},                // cut short by the end
      {"\xE2\x82", 0, std::nullopt, 0},            // cut short by the end
      {"\xC3(", 0, std::nullopt, 0},               // not followed by a continuation
      {"\xC0\xAF", 0, std::nullopt, 0},            // overlong "/"
      {"\xE0\x80\xAF", 0, std::nullopt, 0},        // overlong "/"
      {"\xED\xA0\x80", 0, std::nullopt, 0},        // a surrogate
      {"\xF4\x90\x80\x80", 0, std::nullopt, 0},    // past U+10FFFF
      {"\xFF", 0, std::nullopt, 0},
      {"a", 1, std::nullopt, 0},                   // past the end
  };
  for (const Case& c : cases) {
    const std::optional<Utf8Sequence> sequence = DecodeUtf8(c.text, c.at);
    ASSERT_EQ(sequence.has_value(), c.code.has_value()) << c.text << " at " << c.at;
    if (!sequence) continue;
    EXPECT_EQ(sequence->code, *c.code) << c.text;
    EXPECT_EQ(sequence->length, c.length) << c.text;
  }
}

TEST(Utf8Test, AppendsWhatItDecodes) {
  for (const char32_t code : {U'a', U'\u00E9', U'\u07FF', U'\u0800', U'\u20AC', U'\uFFFD',
                              U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
    std::string text;
    AppendUtf8(text, code);
    const std::optional<Utf8Sequence> sequence = DecodeUtf8(text);
    ASSERT_TRUE(sequence) << static_cast<unsigned>(code);
    EXPECT_EQ(sequence->code, code);
    EXPECT_EQ(sequence->length, text.size());
  }
}

// A byte that starts no sequence counts as one character, so a text that is
// not UTF-8 still lines up and cuts byte by byte.
TEST(Utf8Test, CountsCharactersAndCutsAfterThem) {
  struct Case {
    std::string text;
    std::size_t characters;  // CharacterCount
    std::size_t first_two;   // FirstCharactersLength(text, 2)
  };
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"abc", 3, 2},
      {"ajoutées", 8, 2},
      {"\xC3\xA9t\xC3\xA9", 3, 3},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80z", 3, 7},
      {"\xC3\xA9", 1, 2},
      {"\xFF\xFEz", 3, 2},          // invalid bytes, one character each
      {"\xC3(\xA9", 3, 2},          // a lead without its continuation, a stray continuation
      {"\xE2\x82", 2, 2},           // a sequence cut short: its bytes one by one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharacterCount(c.text), c.characters) << c.text;
    EXPECT_EQ(FirstCharactersLength(c.text, 2), c.first_two) << c.text;
    EXPECT_EQ(FirstCharactersLength(c.text, 100), c.text.size()) << c.text;
  }
}

TEST(Utf8Test, CutsNeverInsideASequence) {
  struct Case {
    std::string text;
    std::size_t bytes;
    std::size_t cut;
  };
  const std::vector<Case> cases = {
      {"abcdef", 3, 3},
      {"abc", 10, 3},                             // shorter than the bound: whole
      {"ab\xC3\xA9", 3, 2},                       // in the middle of "é": before it
      {"ab\xC3\xA9", 4, 4},
      {"ab\xC3\xA9z", 4, 4},                      // just after "é"
      {"a\xF0\x9F\x98\x80z", 2, 1},               // in "😀", after its lead
      {"a\xF0\x9F\x98\x80z", 4, 1},               // in "😀", before its last byte
      {"a\xF0\x9F\x98\x80z", 5, 5},
      {"\xA9\xA9\xA9", 2, 0},                     // only continuation bytes: nothing kept
      {"\xFF\xFE", 1, 1},                         // invalid leads are characters of their own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8CutPoint(c.text, c.bytes), c.cut) << c.text << " within " << c.bytes;
  }
}

TEST(Utf8Test, RecognisesValidUtf8) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"Données €", true},
      {"\xF0\x9F\x98\x80", true},
      {"Donn\xE9"
       "es",
       false},
      {"\xC0\xAF", false},          // over-long
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xE2\x82", false},          // cut short
      {"ab\xC3", false},           // cut in the middle of a sequence
      {"\xED\xB0\x80", false},      // a lone low surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace kalimo
