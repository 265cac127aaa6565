#include "host/TextCase.h"

#include <gtest/gtest.h>

#include "host/Windows1252.h"

namespace kalimo {
namespace {

TEST(UpperCaseTest, UpperCasesLatinLetters) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"Kalimo.exe", "KALIMO.EXE"},
      {"éèêëàâäçîïôöùûüñõåæøýþ", "ÉÈÊËÀÂÄÇÎÏÔÖÙÛÜÑÕÅÆØÝÞ"},
      {"ÿœšž", "ŸŒŠŽ"},
      {"ÉTÉ", "ÉTÉ"},
      {"ß÷µ", "ß÷µ"},        // no single upper-case letter, or not a letter
      {"ωя", "ωя"},          // beyond the Western letters
      {"a\xE9z", "A\xE9Z"},  // not UTF-8: the byte stays
      {"\xC3", "\xC3"},      // a sequence cut short
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCase(c.text), c.expected) << c.text;
  EXPECT_TRUE(EqualsIgnoringCase("kalimoé.exe", "KALIMOÉ.EXE"));
  EXPECT_FALSE(EqualsIgnoringCase("Kalimo.exe", "MyKalimo.exe"));
}

TEST(Windows1252Test, ConvertsToUtf8) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"Donn\xE9"
       "es",
       "Données"},
      {"\x80\x8C\x9C\x9F\xA0\xFF", "€ŒœŸ\u00A0ÿ"},
      {"\x81", "\u0081"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kalimo
