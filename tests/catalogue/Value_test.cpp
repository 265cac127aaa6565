/*
 * Checks how a Value converts to integer, text, double and bytes, how it is rendered, and when it
 * counts as empty or equal. Conversions are strict: null, text that is not a number and numbers
 * that do not fit each raise their own error instead of giving a near result.
 */
#include "catalogue/Value.h"

#include <gtest/gtest.h>

#include "ErrorNumber.h"

namespace kalimo {
namespace {

TEST(ValueTest, AsIntegerConversions) {
  // Text is read as a number first, so "1e3" gives 1000 and "-4.0" gives -4; blanks around it are
  // ignored.
  struct Case {
    Value value;
    std::int64_t expected;
  } cases[] = {
      {Value(42), 42},       {Value(-7), -7},     {Value(3.0), 3},      {Value(-2.0), -2},
      {Value(" 12 "), 12},   {Value("+5"), 5},    {Value("1e3"), 1000}, {Value("-4.0"), -4},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.AsInteger(), c.expected) << c.value.ToString();
}

TEST(ValueTest, ConversionErrors) {
  EXPECT_ENGINE_ERROR(Value().AsInteger(), errors::kInvalidUseOfNull);
  EXPECT_ENGINE_ERROR(Value().AsText(), errors::kInvalidUseOfNull);
  EXPECT_ENGINE_ERROR(Value().AsDouble(), errors::kInvalidUseOfNull);
  EXPECT_ENGINE_ERROR(Value().AsBytes(), errors::kInvalidUseOfNull);
  // The whole text must be one decimal number: "12abc" is not cut to 12, and "0x10", "inf" and
  // "nan" are refused although strtod would take them.
  for (const char* text : {"", "douze", "12abc", "0x10", "inf", "nan", "1 2", "--1", "."}) {
    EXPECT_ENGINE_ERROR(Value(text).AsInteger(), errors::kTypeConversion) << text;
  }
  EXPECT_ENGINE_ERROR(Value(Bytes{1}).AsInteger(), errors::kTypeConversion);
  // 1e19 lies above the largest 64-bit signed integer, about 9.22e18.
  EXPECT_ENGINE_ERROR(Value(1e19).AsInteger(), errors::kNumericOverflow);
  // A fraction is never rounded away: a key 100.5 must not become 100.
  for (const Value& fraction : {Value(100.5), Value(2.4999), Value(-2.5), Value(0.5), Value("-3.5"),
                                Value("1e-3")}) {
    EXPECT_ENGINE_ERROR(fraction.AsInteger(), errors::kNumericOverflow) << fraction.ToString();
  }
  EXPECT_ENGINE_ERROR(Value(5).AsBytes(), errors::kTypeConversion);
}

TEST(ValueTest, TextAndRendering) {
  EXPECT_EQ(Value(12).AsText(), "12");
  EXPECT_EQ(Value(-12).AsText(), "-12");
  EXPECT_EQ(Value(1.5).AsText(), "1.5");
  EXPECT_EQ(Value("é").AsText(), "é");
  EXPECT_EQ(Value("ab").AsBytes(), (Bytes{'a', 'b'}));
  EXPECT_EQ(Value().ToString(), "Null");
  EXPECT_EQ(Value(12).ToString(), "12");
  EXPECT_EQ(Value(1.5).ToString(), "1.5");
  EXPECT_EQ(Value("text").ToString(), "'text'");
  EXPECT_EQ(Value(Bytes{1, 2, 3}).ToString(), "<3 bytes>");
}

TEST(ValueTest, EmptinessAndEquality) {
  EXPECT_TRUE(Value().IsEmpty());
  EXPECT_TRUE(Value("").IsEmpty());
  EXPECT_TRUE(Value(Bytes{}).IsEmpty());
  // Empty means null or without content, so zero and a single blank do not count.
  EXPECT_FALSE(Value(0).IsEmpty());
  EXPECT_FALSE(Value(" ").IsEmpty());
  EXPECT_EQ(Value(5), Value(std::int64_t{5}));
  EXPECT_NE(Value(5), Value(5.0));  // the kind is part of the value
  EXPECT_NE(Value(""), Value());
}

}  // namespace
}  // namespace kalimo
