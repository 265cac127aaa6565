// A recordset: the rows of a query, with a current row.
//
// A snapshot streams the query's rows and is read only. A dynaset is a keyset
// of the rows of one table, fixed when the recordset first needs it, plus the
// rows added through it; its rows are read afresh from the table and can be
// added, edited and found with FindFirst. Field names are matched without
// regard to letter case. A failed Update leaves the row pending until
// CancelUpdate, AddNew, Edit or a move. Not copyable, movable.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

  void MoveFirst();
  void MoveNext();
  // Makes the first row, in recordset order, that meets the criterion the
  // current row. The criterion is one or more "[field]=value" joined by AND;
  // a value is a number (blanks allowed) or a text literal in single quotes
  // with doubled quotes inside. Text compares without regard to case.
  void FindFirst(const std::string& criterion);

  // The value of a field of the current row (or of the pending row while an
  // AddNew or Edit is under way): 3265 for an unknown field, 3021 without a
  // current row.
  Value Field(const std::string& name) const;
  // The recordset's field names, in query order.
  std::vector<std::string> FieldNames() const;

  void AddNew();
  void Edit();
  // Sets a field of the pending row: 3020 without AddNew or Edit, 3265 for an
  // unknown field, 3163 for a text too long for its field, 3421 or 3349 for a
  // value the field's type cannot hold.
  void SetField(const std::string& name, const Value& value);
  // Writes the pending row: 3022 duplicate key, 3314 value required, 3315
  // zero-length text not allowed, 3201 related row missing.
  void Update();
  void CancelUpdate();

  void Close();

 private:
  std::unique_ptr<detail::RecordsetImpl> impl_;
};

}  // namespace kalimo
