// What a copy of the catalogue is: a small JSON file beside each copy
// ("<copy>.info") written when the copy is made, naming the catalogue it was
// taken from (its path after symlinks), the release it held, the copy's size
// and checksum, when it was made and by which version of the tool. A copy
// whose record is missing or does not match is never put back.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "safeguard/CopyNames.h"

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

// The catalogue's path with its symlinks resolved (its folder's, when the
// file itself is missing): how a record names its source.
std::string SourcePath(const std::string& catalogue_path);

// BLAKE2b-256 (hex) of a database file's bytes as SQLite reads them (up to
// the page count its header gives, when valid), the header's bookkeeping left
// out: the journal-mode bytes, the change counters, the schema cookie and the
// SQLite version, which SQLite itself rewrites when a copy is put back.
// Throws std::system_error.
std::string DatabaseChecksum(const std::string& path);

// The same checksum of what is read from `fd` (from its start), in one pass:
// each block read is handed to `read_block(bytes, size, offset)`, untouched,
// before it is hashed, so a caller can keep the very bytes the checksum is of.
// Throws std::system_error naming `path`.
using ReadBlock = std::function<void(const unsigned char* bytes, std::size_t size,
                                     std::uintmax_t offset)>;
std::string DatabaseChecksumOf(int fd, const std::string& path, const ReadBlock& read_block);

// Written whole (a temporary file synced, then renamed). Throws std::system_error.
void WriteCopyRecord(const std::string& copy_path, const CopyRecord& record);

// Why a record cannot be read, in French ("elle manque", "le champ « size »
// n'est pas du bon type", ...).
class UnreadableRecord : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The record of the copy at `copy_path`. Throws UnreadableRecord when it is
// missing, not an ordinary file, larger than any record, not JSON, short of a
// field, has a field of another type, or a date no copy can have.
CopyRecord LoadCopyRecord(const std::string& copy_path);

// The same, nothing when it cannot be read.
std::optional<CopyRecord> ReadCopyRecord(const std::string& copy_path);

}  // namespace kalimo
