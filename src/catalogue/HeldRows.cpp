/*
 * Serves rows already in memory through the read-only recordset interface. The values sit in one
 * flat vector, row after row, and the row number that MoveFirst and MoveNext change picks the
 * slice FieldAt reads. HoldRows moves both vectors in, so the recordset owns its data.
 */
#include "catalogue/HeldRows.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/detail/RecordsetImpl.h"

namespace kalimo {
namespace {

class HeldRowsImpl final : public detail::ReadOnlyRecordsetImpl {
 public:
  HeldRowsImpl(std::vector<std::string> names, std::vector<Value> values)
      : names_(std::move(names)), values_(std::move(values)) {
    // The modulo is reached only with at least one name, so it never divides by zero. With 3
    // names, 6 values make 2 rows and 7 values throw; without names only an empty list of values
    // passes.
    if (names_.empty() ? !values_.empty() : values_.size() % names_.size() != 0) {
      throw std::invalid_argument("held rows: values are not whole rows");
    }
    rows_ = names_.empty() ? 0 : values_.size() / names_.size();
  }

  bool Eof() override { return position_ >= rows_; }
  void MoveFirst() override { position_ = 0; }
  void MoveNext() override {
    if (Eof()) throw EngineError(errors::kNoCurrentRecord);
    ++position_;
  }
  void FindFirst(const std::string&) override { throw EngineError(errors::kNotSupported); }
  const std::vector<std::string>& FieldNames() const override { return names_; }

  Value FieldAt(std::size_t column) override {
    if (Eof()) throw EngineError(errors::kNoCurrentRecord);
    // With 3 names, column 1 of row 2 is at 2 * 3 + 1 = 7.
    return values_[position_ * names_.size() + column];
  }

 private:
  std::vector<std::string> names_;
  std::vector<Value> values_;
  std::size_t rows_ = 0;
  std::size_t position_ = 0;
};

}  // namespace

Recordset HoldRows(std::vector<std::string> names, std::vector<Value> values) {
  return Recordset(std::make_unique<HeldRowsImpl>(std::move(names), std::move(values)));
}

}  // namespace kalimo
