// The two kinds of recordset behind kalimo::Recordset.
//
// Snapshot: streams the rows of its statement, read only.
// Dynaset: the rows of one base table by rowid. The keyset (the rowids of the
// query's rows, in query order) is read when first needed, so a dynaset used
// only to add rows never reads its table; rows added through it are appended
// to the keyset in order. Rows are read afresh from the table by rowid.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/EngineError.h"
#include "catalogue/Value.h"

namespace kalimo::detail {

class Connection;

class RecordsetImpl {
 public:
  virtual ~RecordsetImpl() = default;

  virtual bool Eof() = 0;
  bool NoMatch() const { return no_match_; }
  virtual void MoveFirst() = 0;
  virtual void MoveNext() = 0;
  virtual void FindFirst(const std::string& criterion) = 0;
  Value Field(const std::string& name) { return FieldAt(FieldIndex(name)); }
  // The value at a position of FieldNames; 3265 beyond them.
  Value FieldAtPosition(size_t index) {
    if (index >= FieldNames().size()) throw EngineError(errors::kItemNotFound);
    return FieldAt(index);
  }
  virtual const std::vector<std::string>& FieldNames() const = 0;
  // The position of field `name` (any letter case); 3265 when absent.
  virtual size_t FieldIndex(const std::string& name) const;
  // SetField of the field at a position of FieldNames: by default of its
  // name; 3265 beyond them.
  virtual void SetFieldAt(size_t position, const Value& value);

  virtual void AddNew() = 0;
  virtual void Edit() = 0;
  virtual void SetField(const std::string& name, const Value& value) = 0;
  virtual void Update() = 0;
  virtual std::optional<EngineError> TryUpdate();
  // See Recordset::TryAddRows; by default nothing is written.
  virtual std::optional<size_t> TryAddRows(const std::vector<std::string>& fields,
                                           const std::vector<Value>& values);
  virtual void CancelUpdate() = 0;
  virtual bool EditChangesRow() const { return false; }
  // See Recordset::Requery; by default not supported (3251).
  virtual bool Requery(const std::vector<Value>& parameters);

 protected:
  // The value at `index`, a position of FieldNames.
  virtual Value FieldAt(size_t index) = 0;

  bool no_match_ = false;
};

// A recordset that only reads: every write is refused with the engine's number.
class ReadOnlyRecordsetImpl : public RecordsetImpl {
 public:
  void AddNew() final { throw EngineError(errors::kReadOnly); }
  void Edit() final { throw EngineError(errors::kReadOnly); }
  void SetField(const std::string&, const Value&) final { throw EngineError(errors::kReadOnly); }
  void SetFieldAt(size_t, const Value&) final { throw EngineError(errors::kReadOnly); }
  void Update() final { throw EngineError(errors::kUpdateWithoutEdit); }
  void CancelUpdate() final { throw EngineError(errors::kUpdateWithoutEdit); }
};

std::unique_ptr<RecordsetImpl> MakeSnapshot(std::shared_ptr<Connection> connection, const std::string& sql,
                                            const std::vector<Value>& parameters);
// 3326 when the query's columns do not all come from one table with rowids.
std::unique_ptr<RecordsetImpl> MakeDynaset(std::shared_ptr<Connection> connection, const std::string& sql,
                                           const std::vector<Value>& parameters);

}  // namespace kalimo::detail
