/*
 * Reads a query's rows forward, one at a time, straight from its prepared statement. The
 * constructor binds the parameters and steps to the first row, so Eof is meaningful at once.
 * Moving steps the statement, on_row_ records whether that gave a row, and the field readers take
 * their values from the statement's current row.
 */
#include <optional>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/RecordsetImpl.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

class Snapshot : public ReadOnlyRecordsetImpl {
 public:
  Snapshot(std::shared_ptr<Connection> connection, const std::string& sql, const std::vector<Value>& parameters)
      : connection_(std::move(connection)), statement_(connection_->Prepare(sql)) {
    statement_.BindAll(parameters);
    on_row_ = statement_.Step();
  }
  ~Snapshot() override { statement_.Release(); }

  bool Eof() override { return !on_row_; }

  void MoveFirst() override {
    // No rows are kept, so going back runs the query again, relying on the parameters bound in the
    // constructor. Changes made to the tables meanwhile can show.
    statement_.Reset();
    on_row_ = statement_.Step();
  }

  void MoveNext() override {
    if (!on_row_) throw EngineError(errors::kNoCurrentRecord);
    on_row_ = statement_.Step();
  }

  // Refused before anything moves, so the current row stays as it was.
  void FindFirst(const std::string&) override { throw EngineError(errors::kNotSupported); }

  // Read when first asked for.
  const std::vector<std::string>& FieldNames() const override {
    if (!names_) {
      names_.emplace();
      for (int i = 0; i < statement_.ColumnCount(); ++i) names_->push_back(statement_.ColumnName(i));
    }
    return *names_;
  }

  Value Field(const std::string& name) override { return ColumnAt(FieldIndex(name)); }

  Value FieldAt(size_t position) override {
    if (position >= FieldNames().size()) throw EngineError(errors::kItemNotFound);
    return ColumnAt(position);
  }

 protected:
  // The names are read once: a merge loop asks for fields by name at every row.
  size_t FieldIndex(const std::string& name) const override {
    const std::vector<std::string>& names = FieldNames();
    for (size_t i = 0; i < names.size(); ++i) {
      // When two columns share a name, the first one wins.
      if (EqualsNoCase(names[i], name)) return i;
    }
    throw EngineError(errors::kItemNotFound);
  }

 private:
  Value ColumnAt(size_t index) const {
    // Past the last row the statement has no values to give, so this check must come before the
    // read.
    if (!on_row_) throw EngineError(errors::kNoCurrentRecord);
    return statement_.Column(static_cast<int>(index));
  }

  std::shared_ptr<Connection> connection_;  // declared first: outlives the statement
  Statement statement_;
  bool on_row_ = false;
  mutable std::optional<std::vector<std::string>> names_;
};

}  // namespace

std::unique_ptr<RecordsetImpl> MakeSnapshot(std::shared_ptr<Connection> connection, const std::string& sql,
                                            const std::vector<Value>& parameters) {
  return std::make_unique<Snapshot>(std::move(connection), sql, parameters);
}

}  // namespace kalimo::detail
