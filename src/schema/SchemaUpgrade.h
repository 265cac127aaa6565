// The schema upgrade (stage MAJ_BD): brings the catalogue's structure up to
// what the data update writes. Each change is made only when its existence
// test finds it missing, so the stage runs again harmlessly.
#pragma once

#include <string>

namespace kalimo {

class Ui;

// The rows the stage adds to the catalogue's tables, for the run's account.
struct SchemaRowsAdded {
  int remedy_groups = 0;  // the group FLEURS
};

// True when the stage reached its end; false after a failure it has shown.
// The catalogue is the one the caller hands over (the main form's, from
// Kalimo.ini, or the dry run's copy); `ini_file_path` is only named in the
// message of a catalogue not found (empty: the path alone is named). The rows
// it added are told in `added` when given, once the stage has committed them.
bool RunSchemaUpgrade(Ui& ui, const std::string& catalogue_path,
                      const std::string& database_password,
                      const std::string& ini_file_path = {}, SchemaRowsAdded* added = nullptr);

}  // namespace kalimo
