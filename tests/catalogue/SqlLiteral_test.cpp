/*
 * Checks the SQL text that SqlLiteral writes for text, null, numbers and bytes; a quote inside a
 * text is doubled, so d'Aubrac becomes 'd''Aubrac' and a lone quote becomes four.
 */
#include "catalogue/SqlLiteral.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(SqlLiteralTest, WritesEachKindOfValue) {
  struct Case {
    Value value;
    const char* literal;
  };
  const Case cases[] = {
      {Value("Velmont"), "'Velmont'"},
      {Value("Laboratoires d'Aubrac"), "'Laboratoires d''Aubrac'"},
      {Value(""), "''"},
      {Value("'"), "''''"},
      {Value("a''b"), "'a''''b'"},
      {Value(), "NULL"},
      {Value(-12), "-12"},
      {Value(1.5), "1.5"},
      {Value(Bytes{0x01, 0xAB}), "X'01AB'"},
  };
  for (const Case& c : cases) EXPECT_EQ(SqlLiteral(c.value), c.literal) << c.literal;
}

}  // namespace
}  // namespace kalimo
