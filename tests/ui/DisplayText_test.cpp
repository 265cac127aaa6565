#include "ui/DisplayText.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(RowCounterText, WritesEachNumberAfterOneBlankOrItsSign) {
  struct Case {
    std::int32_t row;
    std::int32_t total;
    const char* expected;
  };
  const Case cases[] = {
      {3, 57, " 3 sur  57"},
      {120, 120, " 120 sur  120"},
      {1, 0, " 1 sur  0"},
      {0, 0, " 0 sur  0"},
      {-1, 5, "-1 sur  5"},
      {7, -2, " 7 sur -2"},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
       " 2147483647 sur -2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowCounterText(c.row, c.total), c.expected) << c.row << " of " << c.total;
  }
}

TEST(ParseRowCounter, ReadsTheCounterItWritesAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<RowCounter> expected;
  };
  const Case cases[] = {
      {RowCounterText(3, 57), RowCounter{3, 57}},
      {RowCounterText(-1, 5), RowCounter{-1, 5}},
      {RowCounterText(2147483647, -2147483648), RowCounter{2147483647, -2147483648}},
      {"Profil N° 3", std::nullopt},
      {"", std::nullopt},
      {" sur  5", std::nullopt},
      {" 3 sur ", std::nullopt},
      {"x sur  5", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<RowCounter> parsed = ParseRowCounter(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->row, c.expected->row) << c.text;
      EXPECT_EQ(parsed->total, c.expected->total) << c.text;
    }
  }
}

TEST(CounterStartsNewStep, AnotherTotalOrARowNotFurtherOn) {
  struct Case {
    const char* previous;
    const char* next;
    bool expected;
  };
  const Case cases[] = {
      {" 3 sur  57", " 4 sur  57", false}, {" 3 sur  57", " 57 sur  57", false},
      {" 3 sur  57", " 3 sur  57", true},  {" 57 sur  57", " 1 sur  57", true},
      {" 3 sur  57", " 4 sur  9", true},   {"", " 1 sur  9", false},
      {" 3 sur  57", "Profil N° 1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CounterStartsNewStep(std::string_view(c.previous), std::string_view(c.next)),
              c.expected)
        << "'" << c.previous << "' then '" << c.next << "'";
  }
}

TEST(OpenFailureText, NamesTheDatabaseThenTheNumberAndDescription) {
  EXPECT_EQ(OpenFailureText("KalimoUD", 3343, "Format non reconnu."),
            "Impossible d'ouvrir la base de données KalimoUD\nErreur No  3343   Format non reconnu.");
  EXPECT_EQ(OpenFailureText("Kalimo", -1, ""),
            "Impossible d'ouvrir la base de données Kalimo\nErreur No -1   ");
}

}  // namespace
}  // namespace kalimo
