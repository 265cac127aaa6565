// Where the update finds the catalogue: the path named by key "DataBase" of
// section "Files" of Kalimo.ini.
#pragma once

#include <string>

namespace kalimo {

// The catalogue's path as Kalimo.ini gives it; empty when the key is missing.
std::string CatalogueDatabasePath(const std::string& ini_file_path);

}  // namespace kalimo
