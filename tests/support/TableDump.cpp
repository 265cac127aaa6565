/*
 * Turns query results into plain text that a test can compare as one string. DumpCatalogue opens
 * the file itself, walks the tables of the kCatalogue34 layout and passes each through DumpTable,
 * then sorts the lines. DumpTable keeps the order in which the query returns its rows.
 */
#include "TableDump.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/Recordset.h"
#include "sample/ReferenceLayout.h"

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

std::string DumpCatalogue(const std::string& path, const std::string& password) {
  Database catalogue = Engine::OpenDatabase(path, {}, Engine::ConnectString(password));
  std::string all;
  for (const std::string& table : layout::LayoutTables(layout::Layout::kCatalogue34)) {
    std::string dump;
    try {
      dump = DumpTable(catalogue, "SELECT * FROM [" + table + "]");
    } catch (const EngineError& error) {
      // The error text takes the place of the rows and the walk goes on, so one unreadable table
      // doesn't hide the others.
      all += table + ": " + error.what() + "\n";  // PHOTOS before the photos section
      continue;
    }
    std::istringstream rows(dump);
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    // The SELECT above has no ORDER BY, so the row order means nothing until the lines are sorted.
    std::sort(lines.begin(), lines.end());
    all += table + ":\n";
    for (const std::string& line : lines) all += "  " + line + "\n";
  }
  return all;
}

}  // namespace kalimo::testing
