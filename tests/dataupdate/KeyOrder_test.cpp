// The key order of rows held in memory: by one or two number keys, rows of
// equal key in their own order, a block with a key that is no number left as it is.
#include "dataupdate/detail/KeyOrder.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalimo::detail {
namespace {

struct Case {
  std::string name;
  std::vector<Value> values;  // rows of two columns
  std::vector<std::size_t> keys;
  std::optional<std::vector<std::size_t>> order;
};

TEST(KeyOrder, OrdersByNumberKeysAndKeepsTheRowsOfEqualKeyInTheirOrder) {
  const std::vector<Case> cases = {
      {"one key", {Value(2), Value(1), Value(1), Value(2), Value(2), Value(0)}, {0}, {{1, 0, 2}}},
      {"the second key among equal first keys",
       {Value(2), Value(1), Value(1), Value(2), Value(2), Value(0)}, {0, 1}, {{1, 2, 0}}},
      {"the second key first", {Value(2), Value(1), Value(1), Value(2), Value(2), Value(0)}, {1, 0},
       {{2, 0, 1}}},
      {"5 and 5.0 are one key", {Value(5.0), Value(0), Value(4), Value(0), Value(5), Value(0), Value(4.5), Value(0)},
       {0}, {{1, 3, 0, 2}}},
      {"beyond a double's whole numbers",
       {Value(std::int64_t{1} << 60), Value(0), Value((std::int64_t{1} << 60) - 1), Value(0)}, {0}, {{1, 0}}},
      {"a text key leaves the order", {Value(3), Value(0), Value("x"), Value(0), Value(1), Value(0)}, {0},
       std::nullopt},
      {"a Null key leaves the order", {Value(3), Value(0), Value(), Value(0)}, {0}, std::nullopt},
      {"no rows", {}, {0}, std::vector<std::size_t>{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyOrder(c.values, 2, c.keys, c.values.size() / 2), c.order) << c.name;
  }
}

TEST(KeyOrder, TakesOneOrTwoKeyFieldsOverRowsItHolds) {
  const std::vector<Value> values = {Value(1), Value(2)};
  EXPECT_THROW(KeyOrder(values, 2, {}, 1), std::invalid_argument);
  EXPECT_THROW(KeyOrder(values, 2, {0, 1, 0}, 1), std::invalid_argument);
  EXPECT_THROW(KeyOrder(values, 2, {0}, 2), std::invalid_argument);
}

}  // namespace
}  // namespace kalimo::detail
