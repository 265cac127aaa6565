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

std::uint32_t BigEndian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The bytes SQLite reads as the database: the header's page count times the
// page size when the header says that count is valid (a file cut short of
// its truncation by a killed commit keeps a tail SQLite ignores), else the
// whole file.
std::uintmax_t DatabaseBytes(int fd) {
  std::array<unsigned char, 100> header{};
  if (pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
    return std::numeric_limits<std::uintmax_t>::max();
  }
  std::uint32_t page_size = (std::uint32_t{header[16]} << 8) | header[17];
  if (page_size == 1) page_size = 65536;
  const std::uint32_t pages = BigEndian(&header[28]);
  if (pages == 0 || BigEndian(&header[24]) != BigEndian(&header[92])) {
    return std::numeric_limits<std::uintmax_t>::max();
  }
  return std::uintmax_t{pages} * page_size;
}

}  // namespace

std::string RecordPath(const std::string& copy_path) { return copy_path + ".info"; }

std::string SourcePath(const std::string& catalogue_path) {
  std::error_code error;
  const fs::path real = fs::canonical(catalogue_path, error);
  if (!error) return real.string();
  return fs::weakly_canonical(fs::absolute(catalogue_path, error), error).string();
}

std::string DatabaseChecksum(const std::string& path) {
  if (sodium_init() < 0) throw std::system_error(ENOMEM, std::generic_category(), path);
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.fd < 0) ThrowErrno(path);
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
  const std::uintmax_t end = DatabaseBytes(file.fd);
  std::array<unsigned char, 1 << 16> buffer{};
  std::uintmax_t offset = 0;
  while (offset < end) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uintmax_t>(buffer.size(), end - offset));
    const ssize_t got = read(file.fd, buffer.data(), wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(path);
    }
    if (got == 0) break;
    for (const auto& [start, length] : kBookkeeping) {
      for (std::size_t at = start; at < start + length; ++at) {
        if (at >= offset && at < offset + static_cast<std::uintmax_t>(got)) buffer[at - offset] = 0;
      }
    }
    crypto_generichash_update(&state, buffer.data(), static_cast<unsigned long long>(got));
    offset += static_cast<std::uintmax_t>(got);
  }
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return Hex(digest.data(), digest.size());
}

void WriteCopyRecord(const std::string& copy_path, const CopyRecord& record) {
  const json document = {{"source", record.source},
                         {"release", record.release ? json(*record.release) : json(nullptr)},
                         {"size", record.size},
                         {"checksum", record.checksum},
                         {"made", record.made},
                         {"program_version", record.program_version},
                         {"original", record.original}};
  const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  const std::string path = RecordPath(copy_path);
  const std::string partial = path + ".partiel";
  {
    FileDescriptor file(open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (file.fd < 0) ThrowErrno(partial);
    WriteAll(file.fd, text, partial);
    if (fsync(file.fd) != 0) ThrowErrno(partial);
  }
  if (rename(partial.c_str(), path.c_str()) != 0) ThrowErrno(path);
}

std::optional<CopyRecord> ReadCopyRecord(const std::string& copy_path) {
  const std::string path = RecordPath(copy_path);
  struct stat facts {};
  // A record is a few hundred bytes; anything else is not one of ours.
  if (lstat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size > 64 * 1024) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    const json document = json::parse(text.str());
    CopyRecord record;
    record.source = document.at("source").get<std::string>();
    if (!document.at("release").is_null()) record.release = document.at("release").get<std::int32_t>();
    record.size = document.at("size").get<std::uintmax_t>();
    record.checksum = document.at("checksum").get<std::string>();
    record.made = document.at("made").get<std::time_t>();
    record.program_version = document.at("program_version").get<std::string>();
    record.original = document.at("original").get<bool>();
    return record;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace kalimo
