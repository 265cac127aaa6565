/*
 * Pins the exact wording and spacing of the row counter and of the message for a failed opening,
 * and the rule by which a counter is taken to begin a new step. Each case is a plain call with
 * literal values.
 */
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
  // A number that is not negative has a blank where the sign would go, so 57 after "sur " shows
  // two blanks and -2 only one.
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

TEST(CounterStartsNewStep, AnotherTotalOrARowNotFurtherOn) {
  struct Case {
    RowCounter previous;
    RowCounter next;
    bool expected;
  };
  // Skipping ahead from 3 to 57 stays in the step, but repeating row 3 starts a new one, as does
  // another total even when the row advances.
  const Case cases[] = {
      {{3, 57}, {4, 57}, false}, {{3, 57}, {57, 57}, false},
      {{3, 57}, {3, 57}, true},  {{57, 57}, {1, 57}, true},
      {{3, 57}, {4, 9}, true},   {{3, 57}, {2, 57}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CounterStartsNewStep(c.previous, c.next), c.expected)
        << c.previous.row << "/" << c.previous.total << " then " << c.next.row << "/"
        << c.next.total;
  }
}

TEST(OpenFailureText, NamesTheDatabaseThenTheNumberAndDescription) {
  EXPECT_EQ(OpenFailureText("KalimoUD", 3343, "Format non reconnu."),
            "Impossible d'ouvrir la base de données KalimoUD\nErreur No  3343   Format non reconnu.");
  // An empty description still leaves the three separating blanks at the end.
  EXPECT_EQ(OpenFailureText("Kalimo", -1, ""),
            "Impossible d'ouvrir la base de données Kalimo\nErreur No -1   ");
}

}  // namespace
}  // namespace kalimo
