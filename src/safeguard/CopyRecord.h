// What a copy of the catalogue is: a small JSON file beside each copy
// ("<copy>.info") written when the copy is made, naming the catalogue it was
// taken from (its path after symlinks), the release it held, the copy's size
// and checksum, when it was made and by which version of the tool. A copy
// whose record is missing or does not match is never put back.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace kalimo {

struct CopyRecord {
  std::string source;                      // the catalogue's path, symlinks resolved
  std::optional<std::int32_t> release;     // Systeme.LastUpdate of the catalogue copied
  std::uintmax_t size = 0;                 // the copy's bytes
  std::string checksum;                    // DatabaseChecksum of the copy
  std::time_t made = 0;
  std::string program_version;
  // Taken before the first run toward the tool's release, of a catalogue below it.
  bool original = false;
};

// "<copy>.info".
std::string RecordPath(const std::string& copy_path);

// The catalogue's path with its symlinks resolved (its folder's, when the
// file itself is missing): how a record names its source.
std::string SourcePath(const std::string& catalogue_path);

// BLAKE2b-256 (hex) of a database file's bytes as SQLite reads them (up to
// the page count its header gives, when valid), the header's bookkeeping left
// out: the journal-mode bytes, the change counters, the schema cookie and the
// SQLite version, which SQLite itself rewrites when a copy is put back.
// Throws std::system_error.
std::string DatabaseChecksum(const std::string& path);

// Written whole (a temporary file synced, then renamed). Throws std::system_error.
void WriteCopyRecord(const std::string& copy_path, const CopyRecord& record);

// Nothing when the record is missing, unreadable or malformed.
std::optional<CopyRecord> ReadCopyRecord(const std::string& copy_path);

}  // namespace kalimo
