// The sorted runs: rows added a window at a time come back in key order, rows
// of equal key in the order they were added (across runs too), every value as
// it was given.
#include "dataupdate/detail/SortedRuns.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalimo::detail {
namespace {

// Each row merged back as "place:value,value,...", one after the other.
std::string Merged(SortedRuns& runs) {
  std::string out;
  std::vector<Value> row;
  std::uint64_t place = 0;
  while (runs.Next(row, place)) {
    out += std::to_string(place) + ":";
    for (const Value& value : row) out += value.ToString() + ",";
    out += " ";
  }
  return out;
}

TEST(SortedRuns, RowsComeBackInKeyOrderAndEqualKeysInTheOrderAdded) {
  SortedRuns runs(3, {0, 1});
  // Three runs; key (2, 1) in each, (1, 5) twice in the second.
  ASSERT_TRUE(runs.AddRun({Value(2), Value(1), Value("a"), Value(-7), Value(3), Value()}, 2));
  ASSERT_TRUE(runs.AddRun({Value(1), Value(5), Value(1.5), Value(2), Value(1), Value("b"),
                           Value(1), Value(5), Value(Bytes{0, 255})},
                          3));
  ASSERT_TRUE(runs.AddRun({Value(2), Value(1), Value(std::string(100000, 'x').substr(0, 3))}, 1));
  EXPECT_EQ(runs.Rows(), 6u);
  EXPECT_EQ(Merged(runs),
            "1:-7,3,Null, 2:1,5,1.5, 4:1,5,<2 bytes>, 0:2,1,'a', 3:2,1,'b', 5:2,1,'xxx', ");
}

TEST(SortedRuns, LongValuesAndManyRunsComeBackWhole) {
  SortedRuns runs(2, {0});
  const std::string wide(200000, 'w');  // longer than a run's read-ahead
  for (int run = 0; run < 50; ++run) {
    ASSERT_TRUE(runs.AddRun({Value(100 - run), Value(wide + std::to_string(run)), Value(run),
                             Value(std::int64_t{1} << 62)},
                            2));
  }
  // Run r: key 100 - r with a wide text (place 2r), key r with a large number (place 2r + 1).
  std::vector<Value> row;
  std::uint64_t place = 0;
  std::vector<std::int64_t> keys;
  while (runs.Next(row, place)) {
    const std::int64_t key = row[0].AsInteger();
    keys.push_back(key);
    if (key < 50) {
      EXPECT_EQ(row[1], Value(std::int64_t{1} << 62));
      EXPECT_EQ(place, static_cast<std::uint64_t>(key * 2 + 1));
    } else {
      EXPECT_EQ(row[1], Value(wide + std::to_string(100 - key)));
      EXPECT_EQ(place, static_cast<std::uint64_t>((100 - key) * 2));
    }
  }
  ASSERT_EQ(keys.size(), 100u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(SortedRuns, AKeyThatIsNoWholeNumberRefusesTheRun) {
  const Value others[] = {Value(5.0), Value("5"), Value(), Value(Bytes{5})};
  for (const Value& other : others) {
    SortedRuns runs(2, {0, 1});
    EXPECT_FALSE(runs.AddRun({Value(1), Value(2), Value(3), other}, 2)) << other.ToString();
  }
}

}  // namespace
}  // namespace kalimo::detail
