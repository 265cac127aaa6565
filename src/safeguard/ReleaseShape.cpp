#include "safeguard/ReleaseShape.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/ReleaseReads.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

// SQLite matches names without regard to the case of ASCII letters, and so do we here.
bool SameName(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so a name never equals its own prefix. The casts
  // keep bytes above 127 from reaching tolower as negative values, which would be undefined
  // behaviour.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

struct SchemaEntry {
  std::string type;
  std::string name;
  std::string sql;
};

std::string TextOf(const Value& value) { return value.IsNull() ? std::string() : value.AsText(); }

std::vector<SchemaEntry> ReadSchema(Database& release) {
  std::vector<SchemaEntry> entries;
  Recordset rows = release.OpenRecordset(
      "SELECT type, name, sql FROM sqlite_schema WHERE type IN ('table', 'view')",
      RecordsetType::kSnapshot);
  for (; !rows.Eof(); rows.MoveNext()) {
    entries.push_back({TextOf(rows.Field("type")), TextOf(rows.Field("name")), TextOf(rows.Field("sql"))});
  }
  return entries;
}

struct Column {
  std::string name;
  bool calculated = false;
};

std::vector<Column> ReadColumns(Database& release, const std::string& table) {
  std::vector<Column> columns;
  // hidden: 2 and 3 are the calculated (generated) columns.
  Recordset rows = release.OpenRecordset("SELECT name, hidden FROM pragma_table_xinfo(?)",
                                         RecordsetType::kSnapshot, {Value(table)});
  for (; !rows.Eof(); rows.MoveNext()) {
    const std::int64_t hidden = rows.Field("hidden").AsInteger();
    columns.push_back({TextOf(rows.Field("name")), hidden == 2 || hidden == 3});
  }
  return columns;
}

// Says whether a column type can feed a catalogue field of the given kind. FieldType::kUnknown is
// accepted by all four kinds, so an undetermined type is no fault. A date, for example, is taken
// for text but refused for a whole number and for binary.
bool KindTakes(FieldKind kind, FieldType type) {
  switch (kind) {
    case FieldKind::kAsGiven:
      return true;
    case FieldKind::kWholeNumber:
      return type != FieldType::kText && type != FieldType::kMemo && type != FieldType::kLongBinary &&
             type != FieldType::kDate;
    case FieldKind::kText:
      return type != FieldType::kLongBinary;
    case FieldKind::kBinary:
      return type == FieldType::kLongBinary || type == FieldType::kUnknown ||
             type == FieldType::kText || type == FieldType::kMemo;
  }
  return false;
}

std::optional<ShapeFault> CheckFields(Database& release, const ReadTable& read, const std::string& name) {
  // A calculated column is a fault even when the data update does not read it: this loop runs over
  // the table's own columns, not over the wanted ones.
  for (const Column& column : ReadColumns(release, name)) {
    if (column.calculated) return ShapeFault{read.name, column.name, "c'est un champ calculé"};
  }
  const std::vector<Field> fields = release.TableDefs(name).AllFields();
  for (const ReadField& wanted : read.fields) {
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [&](const Field& field) { return SameName(field.Name(), wanted.name); });
    if (found == fields.end()) return ShapeFault{read.name, wanted.name, "ce champ manque"};
    if (!KindTakes(wanted.kind, found->Type())) {
      return ShapeFault{read.name, wanted.name,
                        "ses valeurs ne sont pas de la sorte que le champ du catalogue prend"};
    }
  }
  return std::nullopt;
}

bool SqliteCollation(std::string_view collation) {
  return SameName(collation, "BINARY") || SameName(collation, "NOCASE") || SameName(collation, "RTRIM");
}

std::optional<ShapeFault> CheckIndexes(Database& release, const ReadTable& read, const std::string& name) {
  Recordset indexes = release.OpenRecordset("SELECT name, partial FROM pragma_index_list(?)",
                                            RecordsetType::kSnapshot, {Value(name)});
  for (; !indexes.Eof(); indexes.MoveNext()) {
    const std::string index = TextOf(indexes.Field("name"));
    if (indexes.Field("partial").AsInteger() != 0) {
      return ShapeFault{read.name, "", "l'index " + index + " ne porte que sur une partie des lignes"};
    }
    // The key filter drops the auxiliary entries, such as a trailing rowid, that the index stores
    // without having them as key columns.
    Recordset keys = release.OpenRecordset("SELECT name, coll FROM pragma_index_xinfo(?) WHERE key",
                                           RecordsetType::kSnapshot, {Value(index)});
    for (; !keys.Eof(); keys.MoveNext()) {
      if (keys.Field("name").IsNull()) {
        return ShapeFault{read.name, "", "l'index " + index + " porte sur une expression"};
      }
      if (!SqliteCollation(TextOf(keys.Field("coll")))) {
        return ShapeFault{read.name, TextOf(keys.Field("name")),
                          "l'index " + index + " trie selon une séquence inconnue"};
      }
    }
  }
  return std::nullopt;
}

// Whether a value of `fields` in `table` is longer than a file from outside
// may hold: the length of a binary value is read without its bytes, a text
// too long cannot be read at all (3163).
bool HoldsTooLongValue(Database& release, const std::string& table, const std::vector<const char*>& fields) {
  // WHERE 0 gives each condition an OR to follow: fields a and b yield WHERE 0 OR length("a") > N
  // OR length("b") > N, and an empty list matches nothing. A null value matches nothing either,
  // since its length is null. Identifiers cannot be bound as parameters, so they are quoted into
  // the text; they come from the read list, not from the release.
  std::string sql = "SELECT 1 AS found FROM \"" + table + "\" WHERE 0";
  for (const char* field : fields) {
    sql += " OR length(\"" + std::string(field) + "\") > " + std::to_string(kLargestValueBytes);
  }
  try {
    return !release.OpenRecordset(sql + " LIMIT 1", RecordsetType::kSnapshot).Eof();
  } catch (const EngineError& error) {
    // Running into a value too long to read answers the question as well as a matching row does.
    // Other errors go on to CheckTable, which reports them.
    if (error.Number() == errors::kFieldTooSmall) return true;
    throw;
  }
}

// The largest row of `table` in bytes, from SQLite's page statistics (the
// pages are walked, no row is decoded); nothing when they are not built in.
std::optional<std::int64_t> LargestRow(Database& release, const std::string& table) {
  try {
    Recordset largest = release.OpenRecordset(
        "SELECT mx_payload FROM dbstat WHERE name = ? AND aggregate = TRUE", RecordsetType::kSnapshot,
        {Value(table)});
    // No statistics row counts as 0 bytes, which lets the table pass without a scan. The
    // comparison with dbstat's name is case-sensitive, so the caller must pass the schema's own
    // spelling.
    return largest.Eof() ? 0 : largest.Field("mx_payload").AsInteger();
  } catch (const EngineError&) {
    return std::nullopt;
  }
}

// A table whose rows are all shorter than the limit is done; otherwise one
// scan for all its fields, and the field is sought only when one is too long.
std::optional<ShapeFault> CheckValueLengths(Database& release, const ReadTable& read,
                                            const std::string& name) {
  const std::optional<std::int64_t> largest_row = LargestRow(release, name);
  // A row is at least as long as any value in it, so a largest row within the limit clears the
  // table. The reverse does not hold: two values of 60 % of the limit make a row above it with
  // neither at fault, so the scan decides. Without statistics the scan runs as well.
  if (largest_row && *largest_row <= kLargestValueBytes) return std::nullopt;
  std::vector<const char*> fields;
  for (const ReadField& field : read.fields) fields.push_back(field.name);
  if (!HoldsTooLongValue(release, read.name, fields)) return std::nullopt;
  for (const char* field : fields) {
    if (HoldsTooLongValue(release, read.name, {field})) {
      return ShapeFault{read.name, field,
                        "une valeur dépasse " + std::to_string(kLargestValueBytes >> 20) +
                            " Mio, plus que le catalogue ne contient"};
    }
  }
  return std::nullopt;
}

std::optional<ShapeFault> CheckTable(Database& release, const ReadTable& read,
                                     const std::vector<SchemaEntry>& schema) {
  const auto entry = std::find_if(schema.begin(), schema.end(),
                                  [&](const SchemaEntry& e) { return SameName(e.name, read.name); });
  if (entry == schema.end()) return std::nullopt;
  if (entry->type == "view") return ShapeFault{read.name, "", "c'est une vue, pas une table"};
  // sqlite_schema gives virtual tables the type 'table' too, so only the stored SQL tells them
  // apart. The prefix compared is exactly 20 characters long, and substr simply yields less for a
  // shorter text.
  if (SameName(std::string_view(entry->sql).substr(0, 20), "CREATE VIRTUAL TABLE")) {
    return ShapeFault{read.name, "", "c'est une table virtuelle"};
  }
  try {
    // The fields must be checked before the lengths: SQLite may take a double-quoted name that
    // matches no column as a string literal, so the length query could quietly measure the name of
    // a missing field.
    if (std::optional<ShapeFault> fault = CheckFields(release, read, entry->name)) return fault;
    if (std::optional<ShapeFault> fault = CheckIndexes(release, read, entry->name)) return fault;
    return CheckValueLengths(release, read, entry->name);
  } catch (const EngineError& error) {
    // An engine error while the table is examined becomes a fault of that table, with the engine's
    // number and description in the reason, so the caller has one kind of result to show.
    return ShapeFault{read.name, "",
                      "sa description ne peut pas être lue (Erreur No " + FormatNumber(error.Number()) +
                          "   " + error.Description() + ")"};
  }
}

}  // namespace

std::optional<ShapeFault> CheckReleaseShape(Database& release) {
  // This read lies outside CheckTable's try block, so an error here reaches the caller as an
  // exception and not as a ShapeFault.
  const std::vector<SchemaEntry> schema = ReadSchema(release);
  for (const ReadTable& read : ReleaseReads()) {
    if (std::optional<ShapeFault> fault = CheckTable(release, read, schema)) return fault;
  }
  return std::nullopt;
}

std::string ShapeFaultText(const std::string& path, const ShapeFault& fault) {
  std::string where = "table " + fault.table;
  // A fault of the table itself has an empty field and shows "table T"; a fault of field F shows
  // "table T, champ F".
  if (!fault.field.empty()) where += ", champ " + fault.field;
  return "La base de données de la mise à jour " + path + " n'est pas une mise à jour intacte : " +
         where + " : " + fault.reason + ".\nLa base de données n'a pas été modifiée.";
}

}  // namespace kalimo
