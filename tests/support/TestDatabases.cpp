/*
 * Creates databases in a chosen layout and fills them for tests. MakeRelease is MakeCatalogue with
 * the layout fixed to kRelease34. Rows and counts go through the helpers of the sample code, so
 * tests insert rows with the same TableWriter.
 */
#include "TestDatabases.h"

#include "catalogue/Engine.h"
#include "sample/TableWriter.h"

namespace kalimo::testing {

Database MakeCatalogue(const std::string& path, layout::Layout layout, const std::string& password) {
  Database database = Engine::CreateDatabase(path, password);
  layout::CreateLayout(database, layout);
  return database;
}

Database MakeRelease(const std::string& path, const std::string& password) {
  return MakeCatalogue(path, layout::Layout::kRelease34, password);
}

// Splits the pairs into two parallel lists, because TableWriter takes the field names once and
// then the values in that order.
void InsertRow(Database& database, const std::string& table, const FieldValues& values) {
  std::vector<std::string> fields;
  std::vector<Value> row;
  for (const auto& [field, value] : values) {
    fields.push_back(field);
    row.push_back(value);
  }
  sample::TableWriter(database, table, fields).Add(row);
}

void InsertRows(Database& database, const std::string& table, const std::vector<std::string>& fields,
                const std::vector<std::vector<Value>>& rows) {
  // One writer serves all the rows, so each row must follow the order of `fields`.
  sample::TableWriter writer(database, table, fields);
  for (const std::vector<Value>& row : rows) writer.Add(row);
}

std::int64_t CountRows(Database& database, const std::string& table) {
  return sample::CountRows(database, table);
}

}  // namespace kalimo::testing
