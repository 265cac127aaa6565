#include "dataupdate/TextFormats.h"

#include <cstdint>
#include <limits>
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

TEST(TextLiteral, QuotesTheTextAndDoublesItsQuotes) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Velmont", "'Velmont'"},
      {"Laboratoires d'Aubrac", "'Laboratoires d''Aubrac'"},
      {"", "''"},
      {"'", "''''"},
      {"a''b", "'a''''b'"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextLiteral(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kalimo
