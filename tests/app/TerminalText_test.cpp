#include "app/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace kalimo {
namespace {

TEST(TerminalTextTest, ControlsAndBrokenBytesBecomeVisibleEscapes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"Mise à jour des données N° 34 — Œuvre, ÉLIXIRS, ÿ, 漢, 😀",
       "Mise à jour des données N° 34 — Œuvre, ÉLIXIRS, ÿ, 漢, 😀"},
      {"tab\tstays", "tab\tstays"},
      // Sets the terminal's title, then clears the screen.
      {"\x1b]0;pris\x07\x1b[2J", "\\x1b]0;pris\\x07\\x1b[2J"},
      {"ligne\rréécrite\bx\x7f", "ligne\\x0dréécrite\\x08x\\x7f"},
      {std::string("nul\0fin", 7), "nul\\x00fin"},
      {"deux\nlignes", "deux\\x0alignes"},
      // C1 controls in UTF-8: CSI and NEL.
      {"\xc2\x9b" "2J \xc2\x85", "\\u009b2J \\u0085"},
      {"\xc2\xa0insécable", "\xc2\xa0insécable"},
      // A right-to-left override and an isolate make the line read backwards;
      // the marks around them too. Neighbouring characters stay.
      {"labo \xe2\x80\xae" "dus ud\xe2\x81\xa6x\xe2\x81\xa9", "labo \\u202edus ud\\u2066x\\u2069"},
      {"\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xac", "\\u200e\\u200f\\u202a\\u202c"},
      {"\xe2\x80\x94 \xe2\x80\xaf \xe2\x81\xaa", "\xe2\x80\x94 \xe2\x80\xaf \xe2\x81\xaa"},
      // Windows-1252 bytes, a lone continuation byte, a truncated sequence, an
      // overlong form, a surrogate.
      {"Mise \xe0 jour", "Mise \\xe0 jour"},
      {"\x9b" "2J", "\\x9b2J"},
      {"\xc3", "\\xc3"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisibleText(c.text), c.expected) << c.text;
  }
}

TEST(TerminalTextTest, LineBreaksAreKeptWhenAsked) {
  EXPECT_EQ(VisibleText("Erreur\nsur \x1b[31mdeux\x1b[0m lignes", LineBreaks::kKeep),
            "Erreur\nsur \\x1b[31mdeux\\x1b[0m lignes");
}

}  // namespace
}  // namespace kalimo
