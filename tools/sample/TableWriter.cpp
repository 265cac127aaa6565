/*
 * Turns a table name and a field list into one INSERT with a placeholder per field, then runs it
 * once per row. Names are quoted into the SQL text, while values travel separately as parameters.
 * A writer holds only a reference to its database, which must outlive it, and starts no
 * transaction, so grouping many rows into one is up to the caller.
 */
#include "sample/TableWriter.h"

#include <stdexcept>

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"

namespace kalimo::sample {
namespace {

// Doubles a quote inside the name, as SQL requires: a"b becomes "a""b".
std::string QuoteName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string InsertStatement(const std::string& table, const std::vector<std::string>& fields) {
  std::string names;
  std::string marks;
  for (const std::string& field : fields) {
    // Even an empty field name adds two quotes, so names is empty only before the first field.
    if (!names.empty()) {
      names += ", ";
      marks += ", ";
    }
    names += QuoteName(field);
    marks += "?";
  }
  return "INSERT INTO " + QuoteName(table) + " (" + names + ") VALUES (" + marks + ")";
}

std::int64_t CountRows(Database& database, const std::string& table) {
  Recordset count = database.OpenRecordset("SELECT Count(*) AS n FROM " + QuoteName(table),
                                           RecordsetType::kSnapshot);
  const std::int64_t rows = count.Field("n").AsInteger();
  count.Close();
  return rows;
}

TableWriter::TableWriter(Database& database, const std::string& table,
                         const std::vector<std::string>& fields)
    : database_(database), sql_(InsertStatement(table, fields)), field_count_(fields.size()) {}

void TableWriter::Add(const std::vector<Value>& values) {
  // Checked before Execute, so a mismatched row inserts nothing and leaves the count alone.
  if (values.size() != field_count_) {
    throw std::invalid_argument("TableWriter::Add: " + std::to_string(values.size()) +
                                " values for " + std::to_string(field_count_) + " fields");
  }
  database_.Execute(sql_, values);
  // Not reached when Execute throws.
  ++rows_added_;
}

}  // namespace kalimo::sample
