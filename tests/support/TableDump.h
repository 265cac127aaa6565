// One readable string for a whole table, so that a test compares it at once:
//
//   EXPECT_EQ(DumpTable(catalogue, "SELECT [Nom Labo], [Adresse Labo] FROM Labos ORDER BY [Nom Labo]"),
//             "'Laboratoires d'Aubrac' | '14 route de Laguiole'\n"
//             "'Velmont' | Null\n");
//
// One line per row, ended by "\n"; values joined by " | " and written as
// Value::ToString writes them: Null, 12, 1.5, 'text' (as it stands, quotes
// inside not doubled), <n bytes> for binary data. The query runs as a
// snapshot: give it an ORDER BY.
#pragma once

#include <string>

#include "catalogue/Database.h"

namespace kalimo::testing {

std::string DumpTable(Database& database, const std::string& sql);

// Every table of an upgraded catalogue (the release-34 layout), each row on a
// line, lines sorted: two catalogues compare equal when they hold the same
// rows. A table that cannot be read is written with its error.
std::string DumpCatalogue(const std::string& path, const std::string& password = "");

}  // namespace kalimo::testing
