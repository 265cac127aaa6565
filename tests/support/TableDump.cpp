#include "TableDump.h"

#include "catalogue/Recordset.h"

namespace kalimo::testing {

std::string DumpTable(Database& database, const std::string& sql) {
  Recordset rows = database.OpenRecordset(sql, RecordsetType::kSnapshot);
  const std::vector<std::string> names = rows.FieldNames();
  std::string dump;
  while (!rows.Eof()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) dump += " | ";
      dump += rows.Field(names[i]).ToString();
    }
    dump += "\n";
    rows.MoveNext();
  }
  rows.Close();
  return dump;
}

}  // namespace kalimo::testing
