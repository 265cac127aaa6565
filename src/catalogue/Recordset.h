// A recordset: the rows of a query, with a current row.
//
// A snapshot streams the query's rows and is read only. A dynaset is a keyset
// of the rows of one table, fixed when the recordset first needs it, plus the
// rows added through it; its rows are read afresh from the table and can be
// added, edited and found with FindFirst. Field names are matched without
// regard to letter case. A failed Update leaves the row pending until
// CancelUpdate, AddNew, Edit or a move. Not copyable, movable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/EngineError.h"
#include "catalogue/Value.h"

namespace kalimo {

enum class RecordsetType { kDynaset = 2, kSnapshot = 4 };

namespace detail {
class RecordsetImpl;
}

class Recordset {
 public:
  explicit Recordset(std::unique_ptr<detail::RecordsetImpl> impl);
  Recordset(Recordset&&) noexcept;
  Recordset& operator=(Recordset&&) noexcept;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;
  ~Recordset();

  // True when there is no current row (empty, or moved past the last row).
  bool Eof() const;
  // True when the last FindFirst found no row.
  bool NoMatch() const;

  // Moves to the first row; on an empty recordset it only leaves Eof true.
  void MoveFirst();
  // 3021 when already past the last row.
  void MoveNext();
  // Makes the first row, in recordset order, that meets the criterion the
  // current row. The criterion is one or more "[field]=value" joined by AND;
  // a value is a number (blanks allowed) or a text literal in single quotes
  // with doubled quotes inside. Text compares without regard to case.
  // 3075 for any other form, 3070 for a field the table lacks; on a snapshot
  // 3251. Without a match NoMatch is true and the current row stays.
  void FindFirst(const std::string& criterion);

  // The value of a field of the current row (or of the pending row while an
  // AddNew or Edit is under way): 3265 for an unknown field, 3021 without a
  // current row, 3167 when the row was deleted since the keyset was read.
  Value Field(const std::string& name) const;
  // The recordset's field names, in query order.
  std::vector<std::string> FieldNames() const;
  // The position of field `name` among FieldNames (any letter case, the first
  // that matches): 3265 when absent. For loops that name the same fields at
  // every row, with FieldAt and SetFieldAt.
  std::size_t FieldPosition(const std::string& name) const;
  // Field and SetField of the field at `position`: 3265 past the last field,
  // otherwise as by its name.
  Value FieldAt(std::size_t position) const;
  void SetFieldAt(std::size_t position, const Value& value);

  void AddNew();
  void Edit();
  // Sets a field of the pending row: 3020 without AddNew or Edit, 3265 for an
  // unknown field, 3163 for a text too long for its field, 3421 or 3349 for a
  // value the field's type cannot hold.
  void SetField(const std::string& name, const Value& value);
  // Writes the pending row: 3022 duplicate key, 3314 value required, 3315
  // zero-length text not allowed, 3201 related row missing, 3317 another
  // validation rule, 3027 read-only database; 3020 without AddNew or Edit. A
  // refused row is undone alone (the statement, not the transaction) and stays
  // pending. After AddNew the current row is the one before AddNew. After Edit,
  // values that all equal the row's own (numbers by value, texts and bytes
  // exactly) write nothing.
  void Update();
  // As Update, but a failure is handed back instead of raised: for loops that
  // offer many rows the table refuses (raising costs microseconds a row).
  std::optional<EngineError> TryUpdate();
  // Adds rows as AddNew, SetField of each of `fields` and Update would add
  // them one by one, `values` holding the rows one after the other, when each
  // row is either added or meets a key the table holds: the number added, in
  // one statement. Otherwise nothing is written and nothing is returned (a
  // value or row the table would refuse, a recordset that cannot, a pending
  // row): the caller then offers the rows one by one. Only a dynaset whose
  // rows have not been read yet can; it finds these rows when it reads them.
  std::optional<std::size_t> TryAddRows(const std::vector<std::string>& fields,
                                        const std::vector<Value>& values);
  // Drops the pending row; 3020 when there is none.
  void CancelUpdate();
  // While an Edit is pending: true once a field has been set to a value other
  // than the row's own (numbers compared by value, texts and bytes exactly).
  // False without a pending Edit, and always on a snapshot.
  bool EditChangesRow() const;

  // A dynaset: runs its query again with `parameters` bound to its marks, as
  // closing it and opening it again on the same text would (a pending row
  // dropped, the keyset read afresh when next needed), keeping the statements
  // it prepared. 3251 on other recordsets. True when its fields are those it
  // had (field positions still hold); false when a changed schema changed them.
  bool Requery(const std::vector<Value>& parameters);

  // A number no other recordset's fields share: the places FieldPosition
  // gives hold while it stays the same. A Requery that changed the fields
  // gives a new one.
  std::uint64_t FieldsIdentity() const { return fields_identity_; }

  // After Close every operation raises 3420.
  void Close();

 private:
  std::unique_ptr<detail::RecordsetImpl> impl_;
  std::uint64_t fields_identity_;
};

}  // namespace kalimo
