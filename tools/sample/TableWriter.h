// Adds rows to one table through one parameterised INSERT statement, for the
// sample generator's bulk rows and the test fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/Value.h"

namespace kalimo {
class Database;
}

namespace kalimo::sample {

class TableWriter {
 public:
  // `fields` are the columns each Add fills, in order.
  TableWriter(Database& database, const std::string& table, const std::vector<std::string>& fields);

  // Inserts one row; `values` follow the order of the fields given above.
  void Add(const std::vector<Value>& values);
  std::int64_t RowsAdded() const { return rows_added_; }

 private:
  Database& database_;
  std::string sql_;
  std::size_t field_count_;
  std::int64_t rows_added_ = 0;
};

// The INSERT statement for `fields` of `table`, names quoted, values as ?.
std::string InsertStatement(const std::string& table, const std::vector<std::string>& fields);

// The number of rows of `table`.
std::int64_t CountRows(Database& database, const std::string& table);

}  // namespace kalimo::sample
