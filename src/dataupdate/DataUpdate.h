// The data update (stage MAJ_DATA): merges the release database into the
// catalogue, section by section, and stamps the release number.
#pragma once

#include <cstdint>
#include <string>

#include "dataupdate/RunAccount.h"

namespace kalimo {

class Ui;

struct DataUpdateContext {
  Ui& ui;
  std::string ini_file_path;    // the host configuration file (IniFilePath)
  std::string release_path;     // the release database (KalimoUD.mdb)
  std::string database_password;
  std::int16_t int_version = 34;
  // Rows a long section writes between two commits (tests make it small).
  int rows_per_commit = 1000000;
  // The catalogue; empty: the one Kalimo.ini names (the dry run gives its copy).
  std::string catalogue_path{};
  // Receives the account of the run when it ends, on a failure too (up to the
  // point reached); none: the account is not kept.
  RunAccount* account = nullptr;
};

// True when the run reached its end, false after a failure it has shown. An
// error in an unguarded step leaves as EngineError after the rows written so
// far are committed; Systeme.LastUpdate then keeps its former value.
bool RunDataUpdate(const DataUpdateContext& context);

}  // namespace kalimo
