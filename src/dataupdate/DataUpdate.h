// The data update (stage MAJ_DATA): merges the release database into the
// catalogue, section by section, and stamps the release number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/Engine.h"
#include "dataupdate/ReleaseNumber.h"
#include "dataupdate/RunAccount.h"

namespace kalimo {

class Ui;

// Enough rows that a statement's own cost no longer counts, few enough that
// the window still follows at once (a chunk takes about a millisecond).
inline constexpr std::size_t kRowsPerChunk = 256;

// Rows a long section writes between two commits: links arrive out of the
// key's order, so a smaller batch rewrites and journals most of the key's pages again.
inline constexpr int kRowsPerCommit = 1000000;

// About 8 MB of three-number rows: most of the gain of the key order, a memory
// that does not grow with the release.
inline constexpr std::size_t kRowsPerWindow = 65536;

// From this size a link section sorts its whole table first (runs on a
// temporary file): a window spread over an index larger than the page cache
// reads and writes most of it again, and already at 30 MB (with a cache of
// 32 MiB) the one sweep takes a tenth less time; below, the sort costs more
// than it saves.
inline constexpr std::uint64_t kSortWholeFromBytes = kPageCacheBytes / 2;

// The numbers a run is tuned by (tests make them small), handed to the run whole.
struct RunTuning {
  // Rows a long section writes between two commits.
  int rows_per_commit = kRowsPerCommit;
  // Rows a link section offers to the catalogue in one statement.
  std::size_t rows_per_chunk = kRowsPerChunk;
  // Rows a link section reads ahead and orders by the catalogue's key.
  std::size_t rows_per_window = kRowsPerWindow;
  // The catalogue's size from which a link section writes its whole table in
  // the catalogue's key order.
  std::uint64_t sort_whole_from_bytes = kSortWholeFromBytes;
};

struct DataUpdateContext {
  Ui& ui;
  // The catalogue the caller hands over: the main form's, from Kalimo.ini, or
  // the dry run's copy.
  std::string catalogue_path;
  std::string release_path;     // the release database (KalimoUD.mdb)
  std::string database_password;
  std::int16_t int_version = kReleaseNumber;
  // The fast paths (rows written a chunk at a time in key order, present keys
  // told by the rows written, unchanged rows left unwritten, the symptoms'
  // levels known in place, searches and lookups run again), each taken only
  // where the catalogue's schema shows it gives what the plain path gives
  // (FastPaths.h). False, or kPlainPathsVariable set in the environment: every
  // row is read in the release's order and written by its own statement.
  bool fast_paths = true;
  RunTuning tuning{};
  // The Kalimo.ini that named the catalogue, named in the message of a
  // catalogue not found; empty: the path alone is named.
  std::string ini_file_path{};
  // Receives the account of the run when it ends, on a failure too (up to the
  // point reached); the rows it holds already are kept first. None: the
  // account is not kept.
  RunAccount* account = nullptr;
};

// True when the run reached its end, false after a failure it has shown. An
// error in an unguarded step leaves as EngineError after the rows written so
// far are committed; Systeme.LastUpdate then keeps its former value.
bool RunDataUpdate(const DataUpdateContext& context);

}  // namespace kalimo
