/*
 * Reads and changes a table's definition along two paths chosen by exists_. For an existing table,
 * fields and indexes are asked of the connection at each call and an append is passed to it at
 * once; for a new table they come from and go to two vectors in the object. Fields and AppendField
 * both build on AllFields, which makes that choice for them.
 */
#include "catalogue/TableDef.h"

#include <algorithm>

#include "catalogue/EngineError.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/Schema.h"
#include "catalogue/detail/SqlText.h"

namespace kalimo {

namespace {

bool IsText(FieldType type) { return type == FieldType::kText || type == FieldType::kMemo; }

}  // namespace

// A size is kept only for kText, where zero or a negative number becomes 255; a memo field given
// 50 ends up with 0.
Field::Field(std::string name, FieldType type, int size)
    : name_(std::move(name)), type_(type), size_(type == FieldType::kText ? (size > 0 ? size : 255) : 0) {}

void Field::SetDefaultValue(const Value& value) {
  // Null removes the default, so DefaultValue is either absent or a value that is not null.
  if (value.IsNull()) {
    default_value_.reset();
  } else {
    default_value_ = value;
  }
}

void Field::SetAllowZeroLength(bool allow) {
  if (!IsText(type_)) throw EngineError(errors::kInvalidOperation);
  allow_zero_length_ = allow;
}

TableDef::TableDef(std::shared_ptr<detail::Connection> connection, std::string name, bool exists)
    : connection_(std::move(connection)), name_(std::move(name)), exists_(exists) {}

Field TableDef::Fields(const std::string& name) const {
  for (const Field& field : AllFields()) {
    // The field is returned as a copy, since the list it was found in is gone once the loop ends.
    if (detail::EqualsNoCase(field.Name(), name)) return field;
  }
  throw EngineError(errors::kItemNotFound);
}

std::vector<Field> TableDef::AllFields() const {
  if (!exists_) return new_fields_;
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  return detail::ReadFields(*connection_, name_);
}

std::vector<Index> TableDef::Indexes() const {
  if (!exists_) return new_indexes_;
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  return detail::ReadIndexes(*connection_, name_);
}

TableFacts TableDef::Facts() const {
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  std::shared_ptr<const detail::TableInfo> info = detail::DescribeTable(*connection_, name_);
  if (!info) throw EngineError(errors::kObjectInvalid);
  return info->facts;
}

Field TableDef::CreateField(const std::string& name, FieldType type, int size) const {
  return Field(name, type, size);
}

void TableDef::AppendField(const Field& field) {
  // For an existing table without a connection AllFields raises kObjectInvalid, which is why the
  // pointer can be followed below without another test.
  std::vector<Field> fields = AllFields();
  if (std::any_of(fields.begin(), fields.end(),
                  [&](const Field& f) { return detail::EqualsNoCase(f.Name(), field.Name()); })) {
    throw EngineError(errors::kFieldExists);
  }
  if (!exists_) {
    new_fields_.push_back(field);
    return;
  }
  detail::AddColumn(*connection_, name_, field);
}

void TableDef::AppendIndex(const Index& index) {
  if (!exists_) {
    // Only the indexes waiting on a new table are searched here; for an existing table the index
    // goes to AddIndex without a search.
    if (std::any_of(new_indexes_.begin(), new_indexes_.end(),
                    [&](const Index& i) { return detail::EqualsNoCase(i.Name(), index.Name()); })) {
      throw EngineError(errors::kIndexExists);
    }
    new_indexes_.push_back(index);
    return;
  }
  if (!connection_) throw EngineError(errors::kObjectInvalid);
  detail::AddIndex(*connection_, name_, index);
}

}  // namespace kalimo
