/*
 * Reads the names that make up a catalogue's structure and compares two such readings.
 * ReadSchemaOutline is meant to run once before the structure changes and once after, each time on
 * its own read-only connection. DescribeSchemaChanges then works on the two outlines alone,
 * without the database. It looks only for what is new in the second one: a table, field or index
 * that has gone gives no line.
 */
#include "safeguard/SchemaChanges.h"

#include <algorithm>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"

namespace kalimo {
namespace {

// SQLite's own tables and the engine's password table are not the catalogue's.
constexpr const char* kOwnTables =
    "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'index') "
    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'kalimo\\_%' ESCAPE '\\' "
    "ORDER BY name";

}  // namespace

SchemaOutline ReadSchemaOutline(const std::string& path, const std::string& database_password) {
  SchemaOutline outline;
  try {
    Database database =
        Engine::OpenDatabase(path, {.read_only = true}, Engine::ConnectString(database_password));
    // The names are gathered first, so that this recordset is closed before the column queries
    // start.
    std::vector<std::string> tables;
    Recordset names = database.OpenRecordset(kOwnTables, RecordsetType::kSnapshot);
    for (; !names.Eof(); names.MoveNext()) {
      const std::string name = names.Field("name").AsText();
      if (names.Field("type").AsText() == "index") {
        outline.indexes.insert(name);
      } else {
        tables.push_back(name);
      }
    }
    names.Close();
    for (const std::string& table : tables) {
      Recordset columns = database.OpenRecordset(
          "SELECT name FROM pragma_table_info(?)", RecordsetType::kSnapshot, {Value(table)});
      std::vector<std::string>& fields = outline.fields_by_table[table];
      for (; !columns.Eof(); columns.MoveNext()) fields.push_back(columns.Field("name").AsText());
      columns.Close();
    }
  } catch (const EngineError&) {
    // A failure midway also drops what was already read: the result is a whole outline or an empty
    // one.
    return {};
  }
  return outline;
}

std::vector<std::string> DescribeSchemaChanges(const SchemaOutline& before,
                                               const SchemaOutline& after) {
  std::vector<std::string> lines;
  for (const auto& [table, fields] : after.fields_by_table) {
    const auto old = before.fields_by_table.find(table);
    if (old == before.fields_by_table.end()) {
      lines.push_back("Table ajoutée : " + table);
      // A new table gets this one line; its fields are not listed as well.
      continue;
    }
    for (const std::string& field : fields) {
      // Names are compared exactly, so a field whose name changed only in case counts as added.
      if (std::find(old->second.begin(), old->second.end(), field) == old->second.end()) {
        lines.push_back("Champ ajouté : " + table + "." + field);
      }
    }
  }
  for (const std::string& index : after.indexes) {
    if (!before.indexes.contains(index)) lines.push_back("Index ajouté : " + index);
  }
  return lines;
}

}  // namespace kalimo
