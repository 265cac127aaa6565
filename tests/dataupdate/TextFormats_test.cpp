#include "dataupdate/TextFormats.h"

#include <string>

#include <gtest/gtest.h>

namespace kalimo {
namespace {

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
