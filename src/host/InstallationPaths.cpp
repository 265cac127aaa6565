#include "host/InstallationPaths.h"

#include "host/IniFile.h"

namespace kalimo {

std::string CatalogueDatabasePath(const std::string& ini_file_path) {
  return ReadIniValue(ini_file_path, "Files", "DataBase");
}

}  // namespace kalimo
