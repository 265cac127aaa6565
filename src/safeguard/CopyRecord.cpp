/*
 * Fingerprints database files, and writes and reads back the JSON record kept beside a copy. The
 * checksum streams a file through libsodium in blocks of up to 64 KiB, learns from the first block
 * where the database ends, and blanks the header fields SQLite rewrites before hashing. A record
 * goes to a partial file that is then renamed into place. On the way back, RecordText bounds what
 * is read, Field checks presence and type, and what they reject becomes an UnreadableRecord, which
 * ReadCopyRecord turns into an empty result.
 */
#include "safeguard/CopyRecord.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/ErrnoText.h"
#include "safeguard/FileDescriptor.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Header bytes SQLite rewrites on its own: read and write versions (18, 19),
// change counter (24), schema cookie (40), version-valid-for and SQLite
// version (92 to 99).
constexpr std::array<std::pair<std::size_t, std::size_t>, 4> kBookkeeping = {
    {{18, 2}, {24, 4}, {40, 4}, {92, 8}}};

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// A single write may take only part of the text, so the loop resumes at the first byte not yet
// written; a call interrupted by a signal is tried again.
void WriteAll(int fd, const std::string& text, const std::string& what) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(what);
    }
    done += static_cast<std::size_t>(written);
  }
}

// The top bytes are widened to unsigned before their shift: a plain byte of 128 or more moved 24
// places would run into the sign bit of int.
std::uint32_t BigEndian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The bytes SQLite reads as the database: the header's page count times the
// page size when the header says that count is valid (a file cut short of
// its truncation by a killed commit keeps a tail SQLite ignores), else the
// whole file.
std::uintmax_t DatabaseBytes(const unsigned char* header, std::size_t size) {
  // The largest value means no known end, so the caller reads on to the end of the file.
  if (size < 100) return std::numeric_limits<std::uintmax_t>::max();
  std::uint32_t page_size = (std::uint32_t{header[16]} << 8) | header[17];
  // 65536 does not fit in the two-byte field, so SQLite stores it as 1.
  if (page_size == 1) page_size = 65536;
  const std::uint32_t pages = BigEndian(&header[28]);
  if (pages == 0 || BigEndian(&header[24]) != BigEndian(&header[92])) {
    return std::numeric_limits<std::uintmax_t>::max();
  }
  // Widened before multiplying, since the product can pass 32 bits. A page size of 4096 and 3
  // pages give 12288, so a 20480-byte file is hashed without its last 8192 bytes.
  return std::uintmax_t{pages} * page_size;
}

// A record is a few hundred bytes; anything larger is not one of ours.
constexpr off_t kRecordBytesAtMost = 64 * 1024;
// No copy was made before 2000, nor more than a day ahead of the clock.
constexpr std::time_t kEarliestCopy = 946684800;
constexpr std::time_t kClockSlack = 24 * 3600;

template <typename T>
T Field(const json& document, const char* key) {
  if (!document.contains(key)) throw UnreadableRecord(std::string("le champ « ") + key + " » manque");
  try {
    return document.at(key).get<T>();
  } catch (const json::exception&) {
    throw UnreadableRecord(std::string("le champ « ") + key + " » n'est pas du bon type");
  }
}

std::string RecordText(const std::string& path) {
  struct stat facts {};
  if (lstat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT) throw UnreadableRecord("elle manque");
    throw UnreadableRecord(ErrnoText(errno));
  }
  if (!S_ISREG(facts.st_mode)) throw UnreadableRecord("ce n'est pas un fichier ordinaire");
  if (facts.st_size > kRecordBytesAtMost) {
    throw UnreadableRecord("elle fait " + std::to_string(facts.st_size) +
                           " octets, une fiche en fait quelques centaines");
  }
  // The path may have changed since lstat: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the
  // open from waiting on a pipe.
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.fd < 0) throw UnreadableRecord(ErrnoText(errno));
  // The buffer caps the read even if the file has grown since its size was checked.
  std::string text(static_cast<std::size_t>(kRecordBytesAtMost) + 1, '\0');
  const ssize_t got = read(file.fd, text.data(), text.size());
  if (got < 0) throw UnreadableRecord(ErrnoText(errno));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

}  // namespace

std::string SourcePath(const std::string& catalogue_path) {
  std::error_code error;
  const fs::path real = fs::canonical(catalogue_path, error);
  if (!error) return real.string();
  // canonical needs the file to exist; weakly_canonical resolves the leading part that does and
  // keeps the rest as text.
  return fs::weakly_canonical(fs::absolute(catalogue_path, error), error).string();
}

std::string DatabaseChecksumOf(int fd, const std::string& path, const ReadBlock& read_block) {
  // sodium_init returns 1 when the library is already set up, so only a negative value is a
  // failure.
  if (sodium_init() < 0) throw std::system_error(ENOMEM, std::generic_category(), path);
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
  std::array<unsigned char, 1 << 16> buffer{};
  std::uintmax_t end = std::numeric_limits<std::uintmax_t>::max();
  std::uintmax_t offset = 0;
  while (offset < end) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uintmax_t>(buffer.size(), end - offset));
    const ssize_t got = read(fd, buffer.data(), wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(path);
    }
    if (got == 0) break;
    const auto size = static_cast<std::size_t>(got);
    // The end comes from the header hashed, never from another read of it.
    if (offset == 0) end = DatabaseBytes(buffer.data(), size);
    // The first block may run past the end it has just revealed, so only the part before that end
    // is handed on and hashed.
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uintmax_t>(size, end - offset));
    if (read_block) read_block(buffer.data(), kept, offset);
    // Blanked after the callback, so the caller gets the true bytes, and set to zero instead of
    // skipped, so the other bytes keep their place in the hash. The ranges are file offsets, hence
    // the test against the block's own span.
    for (const auto& [start, length] : kBookkeeping) {
      for (std::size_t at = start; at < start + length; ++at) {
        if (at >= offset && at < offset + kept) buffer[at - offset] = 0;
      }
    }
    crypto_generichash_update(&state, buffer.data(), static_cast<unsigned long long>(kept));
    offset += kept;
  }
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return Hex(digest.data(), digest.size());
}

std::string DatabaseChecksum(const std::string& path) {
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.fd < 0) ThrowErrno(path);
  return DatabaseChecksumOf(file.fd, path, {});
}

void WriteCopyRecord(const std::string& copy_path, const CopyRecord& record) {
  const json document = {{"source", record.source},
                         {"release", record.release ? json(*record.release) : json(nullptr)},
                         {"size", record.size},
                         {"checksum", record.checksum},
                         {"made", record.made},
                         {"program_version", record.program_version},
                         {"original", record.original}};
  // A path need not be valid UTF-8; the replace handler substitutes bad bytes where the default
  // would throw.
  const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  const std::string path = RecordPath(copy_path);
  const std::string partial = path + ".partiel";
  {
    FileDescriptor file(open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (file.fd < 0) ThrowErrno(partial);
    WriteAll(file.fd, text, partial);
    // Synced before the rename, so that the final name is not given to contents still on their way
    // to the disk.
    if (fsync(file.fd) != 0) ThrowErrno(partial);
  }
  if (rename(partial.c_str(), path.c_str()) != 0) ThrowErrno(path);
}

CopyRecord LoadCopyRecord(const std::string& copy_path) {
  const json document = json::parse(RecordText(RecordPath(copy_path)), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    throw UnreadableRecord("ce n'est pas une fiche (JSON illisible)");
  }
  CopyRecord record;
  record.source = Field<std::string>(document, "source");
  // A null release means none was recorded and leaves the field empty; an absent key goes on to
  // Field, which throws.
  if (!document.contains("release") || !document.at("release").is_null()) {
    record.release = Field<std::int32_t>(document, "release");
  }
  record.size = Field<std::uintmax_t>(document, "size");
  record.checksum = Field<std::string>(document, "checksum");
  record.made = Field<std::time_t>(document, "made");
  record.program_version = Field<std::string>(document, "program_version");
  record.original = Field<bool>(document, "original");
  if (record.made < kEarliestCopy || record.made > std::time(nullptr) + kClockSlack) {
    throw UnreadableRecord("sa date (" + std::to_string(record.made) +
                           ") ne peut pas être celle d'une copie");
  }
  return record;
}

std::optional<CopyRecord> ReadCopyRecord(const std::string& copy_path) {
  // Other exceptions, such as a failed allocation, still reach the caller.
  try {
    return LoadCopyRecord(copy_path);
  } catch (const UnreadableRecord&) {
    return std::nullopt;
  }
}

}  // namespace kalimo
