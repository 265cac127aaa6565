/*
 * Checks how a key value is written as decimal digits, and which values are refused with an
 * EngineError. One form is bare; the other puts a blank where a minus sign would stand, so 12
 * gives " 12" and -3 stays "-3".
 */
#include "dataupdate/TextFormats.h"

#include <string>

#include <gtest/gtest.h>

#include "catalogue/EngineError.h"

namespace kalimo {
namespace {

TEST(NumberText, WritesTheKeyAsItStandsNeverRounded) {
  struct Case {
    Value key;
    const char* digits;
    const char* with_blank;
  };
  // Text that reads as a number passes too and loses its own leading blank: " 2.5" gives "2.5". A
  // whole double drops its fraction, and 1e20 is written out without an exponent.
  const Case cases[] = {
      {Value(12), "12", " 12"},         {Value(-3), "-3", "-3"},
      {Value(0), "0", " 0"},            {Value(100.5), "100.5", " 100.5"},
      {Value(-5.5), "-5.5", "-5.5"},    {Value(2.0), "2", " 2"},
      {Value(1e20), "100000000000000000000", " 100000000000000000000"},
      {Value("7"), "7", " 7"},          {Value(" 2.5"), "2.5", " 2.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.key), c.digits) << c.key.ToString();
    EXPECT_EQ(NumberTextWithBlank(c.key), c.with_blank) << c.key.ToString();
  }
}

TEST(NumberText, RefusesWhatIsNoNumber) {
  struct Case {
    Value key;
    int error;
  };
  const Case cases[] = {
      {Value(), errors::kInvalidUseOfNull},
      {Value("deux"), errors::kTypeConversion},
      {Value("1; DROP TABLE Remedes"), errors::kTypeConversion},
      {Value(Bytes{1}), errors::kTypeConversion},
      {Value(1.0 / 0.0), errors::kNumericOverflow},
  };
  for (const Case& c : cases) {
    try {
      NumberText(c.key);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << c.key.ToString() << " accepted";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.Number(), c.error) << c.key.ToString();
    }
  }
}

}  // namespace
}  // namespace kalimo
