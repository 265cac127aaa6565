// The database engine: opens catalogue and release databases.
//
// Database files are SQLite files whatever their name. A missing file is an
// error (3024), never created; a file that is not a database gives 3343; a
// database protected by a password refuses any other password with 3031.
//
// Threads: OpenDatabase may be called from any thread (the input checks open
// the release on a second one); a Database and its recordsets are used by one
// thread at a time. Error texts are made under a lock (EngineError.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/Database.h"

namespace kalimo {

// The longest text or binary value read from a file from outside: a picture
// of 16 MiB, the largest value a catalogue stores, with room. A longer one
// cannot be read (3163).
inline constexpr int kLargestValueBytes = 16 << 20;

// The page cache of a connection: lookups jump over tables of a million link
// rows, so more of them stay in memory.
inline constexpr std::uint64_t kPageCacheBytes = std::uint64_t{32} << 20;
// The page cache of a connection that reads each page about once (a check, a
// copy), so that two such connections at once stay small.
inline constexpr std::uint64_t kOnePassPageCacheBytes = std::uint64_t{2} << 20;

// How a database is opened.
struct OpenOptions {
  bool exclusive = false;  // no other connection may read or write it while it is open
  bool read_only = false;  // every write fails (3027)
  // A file from outside (the release, a copy to put back): opened read-only
  // and hardened as SQLite asks for such files (detail/UntrustedFile.h).
  bool untrusted = false;
  // Each page is read about once (a check, a copy): a page cache of
  // kOnePassPageCacheBytes instead of kPageCacheBytes.
  bool one_pass = false;
};

class Engine {
 public:
  // `connect` is the connect string "; pwd=" followed by the password; only
  // the pwd item is read.
  static Database OpenDatabase(const std::string& path, OpenOptions options,
                               const std::string& connect);

  // Makes a new, empty database file (fails with 3204 if one exists). Used by
  // the sample generator and the test fixtures, never by the update.
  static Database CreateDatabase(const std::string& path, const std::string& password = "");

  // Sends the engine's own temporary files (statement journals, sorts, index
  // builds) to the folder of `database_path` (of the file a link leads to)
  // instead of $TMPDIR: that disk's room is checked before a run writes. Called
  // before a run opens its databases; a folder that cannot be written leaves
  // the engine on $TMPDIR.
  static void PutTemporaryFilesBeside(const std::string& database_path);

  // The connect string for a password.
  static std::string ConnectString(const std::string& password) { return "; pwd=" + password; }
};

}  // namespace kalimo
