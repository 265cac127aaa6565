// Table, field and index definitions: the existence tests and the structural
// changes of the schema upgrade.
//
// A TableDef either describes an existing table (from Database::TableDefs) or
// a new one (from Database::CreateTableDef, made real by AppendTableDef).
// Appending a field or an index to an existing table changes the database at
// once; on a new table it is kept until the table is appended.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/FastPaths.h"
#include "catalogue/Value.h"

namespace kalimo {

namespace detail {
class Connection;
}

// Field types by their classic type numbers.
enum class FieldType {
  kUnknown = 0,     // a declared type of another program: values stored as given
  kBoolean = 1,
  kByte = 2,
  kInteger = 3,     // 16-bit signed, SMALLINT
  kLong = 4,        // 32-bit signed, INTEGER
  kDouble = 7,      // DOUBLE
  kDate = 8,        // DATETIME
  kText = 10,       // VARCHAR(size)
  kLongBinary = 11, // BLOB
  kMemo = 12,       // TEXT
};

class Field {
 public:
  // A text field of size 0 gets 255 characters. Text and memo fields refuse
  // the zero-length text until SetAllowZeroLength(true).
  Field(std::string name, FieldType type, int size = 0);

  const std::string& Name() const { return name_; }
  FieldType Type() const { return type_; }
  // Maximum characters of a text field; 0 for other types.
  int Size() const { return size_; }

  std::optional<Value> DefaultValue() const { return default_value_; }
  void SetDefaultValue(const Value& value);
  bool AllowZeroLength() const { return allow_zero_length_; }
  // Only text and memo fields take it; any other type raises 3219.
  void SetAllowZeroLength(bool allow);
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }

 private:
  std::string name_;
  FieldType type_;
  int size_;
  std::optional<Value> default_value_;
  bool allow_zero_length_ = false;
  bool required_ = false;
};

// A primary index is stored as the table's PRIMARY KEY constraint named after
// the index (its fields NOT NULL); it can only be given to a new table (3219 on
// an existing one, 3283 when the table has one). Other indexes are SQLite
// indexes under their own names.
class Index {
 public:
  explicit Index(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  // The index's own field list (Index.CreateField then Fields.Append).
  void AppendField(const std::string& field_name) { fields_.push_back(field_name); }
  const std::vector<std::string>& Fields() const { return fields_; }

  bool Primary() const { return primary_; }
  void SetPrimary(bool primary) { primary_ = primary; }
  bool Unique() const { return unique_ || primary_; }
  void SetUnique(bool unique) { unique_ = unique; }

 private:
  std::string name_;
  std::vector<std::string> fields_;
  bool primary_ = false;
  bool unique_ = false;
};

class TableDef {
 public:
  // Used by Database; a TableDef keeps the connection of its database.
  TableDef(std::shared_ptr<detail::Connection> connection, std::string name, bool exists);

  const std::string& Name() const { return name_; }
  bool Exists() const { return exists_; }

  // The existence test of a field: its definition, 3265 when absent.
  Field Fields(const std::string& name) const;
  std::vector<Field> AllFields() const;
  std::vector<Index> Indexes() const;
  // How a write to the table behaves, for the callers that choose a faster
  // way to write it (see FastPaths.h); 3420 for a new table.
  TableFacts Facts() const;

  Field CreateField(const std::string& name, FieldType type, int size = 0) const;
  Index CreateIndex(const std::string& name) const { return Index(name); }

  // 3191 for a field name the table holds, 3284 for an index name it holds.
  void AppendField(const Field& field);
  void AppendIndex(const Index& index);

 private:
  friend class Database;
  std::shared_ptr<detail::Connection> connection_;
  std::string name_;
  bool exists_;
  std::vector<Field> new_fields_;
  std::vector<Index> new_indexes_;
};

}  // namespace kalimo
