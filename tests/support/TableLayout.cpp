/*
 * Writes a table definition as text, fields first and indexes after. DumpLayout joins DumpFields
 * and DumpIndexes, and DumpFields builds on DumpField, so a test can compare a single field, or
 * the fields without the keys.
 */
#include "TableLayout.h"

namespace kalimo::testing {
namespace {

// Text alone carries its size, as in Text(64); "?" is left for a value outside the listed cases.
std::string TypeName(const Field& field) {
  switch (field.Type()) {
    case FieldType::kUnknown:
      return "Unknown";
    case FieldType::kBoolean:
      return "Boolean";
    case FieldType::kByte:
      return "Byte";
    case FieldType::kInteger:
      return "Integer";
    case FieldType::kLong:
      return "Long";
    case FieldType::kDouble:
      return "Double";
    case FieldType::kDate:
      return "Date";
    case FieldType::kText:
      return "Text(" + std::to_string(field.Size()) + ")";
    case FieldType::kLongBinary:
      return "LongBinary";
    case FieldType::kMemo:
      return "Memo";
  }
  return "?";
}

}  // namespace

std::string DumpField(const Field& field) {
  std::string out = field.Name() + " " + TypeName(field);
  // A field without a default adds nothing, which keeps it distinct from one whose default is 0.
  if (const std::optional<Value> value = field.DefaultValue()) out += " default " + value->ToString();
  if (field.AllowZeroLength()) out += " zero-length";
  if (field.Required()) out += " required";
  return out;
}

std::string DumpFields(const TableDef& table) {
  std::string out;
  for (const Field& field : table.AllFields()) out += DumpField(field) + "\n";
  return out;
}

std::string DumpIndexes(const TableDef& table) {
  std::string out;
  for (const Index& index : table.Indexes()) {
    out += "index " + index.Name() + " (";
    for (size_t i = 0; i < index.Fields().size(); ++i) {
      if (i > 0) out += ", ";
      out += index.Fields()[i];
    }
    out += ")";
    // A primary index is marked primary only, even when Unique() is true for it as well.
    if (index.Primary()) {
      out += " primary";
    } else if (index.Unique()) {
      out += " unique";
    }
    out += "\n";
  }
  return out;
}

std::string DumpLayout(const TableDef& table) { return DumpFields(table) + DumpIndexes(table); }

}  // namespace kalimo::testing
