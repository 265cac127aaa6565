// Small databases in the reference layouts, and rows put into them, for tests.
//
//   TempDir dir;
//   Database catalogue = MakeCatalogue(dir.File("Kalimo.mdb"));        // release 33, empty
//   Database upgraded = MakeCatalogue(dir.File("c34.mdb"), layout::Layout::kCatalogue34);
//   Database release = MakeRelease(dir.File("KalimoUD.mdb"), "secret");  // release 34, empty
//   InsertRow(release, tables::kLabos, {{fields::kNomLabo, "Velmont"},
//                                       {fields::kAdresseLabo, "Lyon"}});
//
// The databases are empty apart from the layout: no Systeme row (add one with
// InsertRow when a test needs it). They stay open; Close() them before a run
// that opens the file itself. See sample/ReferenceLayout.h for the layouts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "catalogue/Database.h"
#include "sample/ReferenceLayout.h"
#include "catalogue/Value.h"

namespace kalimo::testing {

// A new catalogue database at `path` (it must not exist) with `layout`.
Database MakeCatalogue(const std::string& path,
                       layout::Layout layout = layout::Layout::kCatalogue33,
                       const std::string& password = "");

// A new release database at `path` in the release-34 layout.
Database MakeRelease(const std::string& path, const std::string& password = "");

using FieldValues = std::vector<std::pair<std::string, Value>>;

// Inserts one row into `table`, the fields named as the database holds them.
// Engine errors pass through (3022 for a duplicate key, ...).
void InsertRow(Database& database, const std::string& table, const FieldValues& values);

// Inserts several rows given as value lists in the order of `fields`.
void InsertRows(Database& database, const std::string& table, const std::vector<std::string>& fields,
                const std::vector<std::vector<Value>>& rows);

// The number of rows of `table`.
std::int64_t CountRows(Database& database, const std::string& table);

}  // namespace kalimo::testing
