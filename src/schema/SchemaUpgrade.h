// The schema upgrade (stage MAJ_BD): brings the catalogue's structure up to
// what the data update writes. Each change is made only when its existence
// test finds it missing, so the stage runs again harmlessly.
#pragma once

#include <string>

namespace kalimo {

class Ui;

// True when the stage reached its end; false after a failure it has shown.
// The catalogue is the one Kalimo.ini names, unless `catalogue_path` is
// given (the dry run's copy).
bool RunSchemaUpgrade(Ui& ui, const std::string& ini_file_path,
                      const std::string& database_password,
                      const std::string& catalogue_path = {});

}  // namespace kalimo
