// The data update (stage MAJ_DATA): merges the release database into the
// catalogue, section by section, and stamps the release number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dataupdate/RunAccount.h"

namespace kalimo {

class Ui;

// A catalogue this large (twice the engine's page cache) no longer keeps its
// link index in the cache: links read in the release's order sweep it again
// for every window of rows.
inline constexpr std::uintmax_t kLinksInKeyOrderFromBytes = std::uintmax_t{64} << 20;

// Enough rows that a statement's own cost no longer counts, few enough that
// the window still follows at once (a chunk takes about a millisecond).
inline constexpr std::size_t kRowsPerChunk = 256;

struct DataUpdateContext {
  Ui& ui;
  std::string ini_file_path;    // the host configuration file (IniFilePath)
  std::string release_path;     // the release database (KalimoUD.mdb)
  std::string database_password;
  std::int16_t int_version = 34;
  // Rows a long section writes between two commits (tests make it small).
  int rows_per_commit = 1000000;
  // From this catalogue size on, the release's links are read in the
  // catalogue's key order where that gives the same rows (tests make it 0).
  std::uintmax_t links_in_key_order_from_bytes = kLinksInKeyOrderFromBytes;
  // Rows a link section offers to the catalogue in one statement; 1: one by
  // one (tests compare both).
  std::size_t rows_per_chunk = kRowsPerChunk;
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
