// A table's layout as the engine reads it back, as one readable string:
//
//   Index Integer
//   NomProfil Text(64) zero-length
//   IndexParent Long default 0 required
//   index IPictureIndex (PictureIndex) primary
//
// One line per field (name, type, default, zero-length, required), then one
// per index (name, fields, primary or unique).
#pragma once

#include <string>

#include "catalogue/TableDef.h"

namespace kalimo::testing {

std::string DumpField(const Field& field);
// The field lines, the index lines, and both.
std::string DumpFields(const TableDef& table);
std::string DumpIndexes(const TableDef& table);
std::string DumpLayout(const TableDef& table);

}  // namespace kalimo::testing
