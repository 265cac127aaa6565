/*
 * Builds and recognises the file names that tie copies and their records to a catalogue. The
 * builders only put text together and do not touch the disk. The tests compare the start and end
 * of a name, and a record is recognised by stripping its suffix and passing the rest through the
 * copy test.
 */
#include "safeguard/CopyNames.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace kalimo {

std::string BackupPath(const std::string& catalogue_path, int release) {
  return catalogue_path + kCopySuffix + std::to_string(release);
}

std::string RecordPath(const std::string& copy_path) { return copy_path + kRecordSuffix; }

bool IsCopyName(const std::string& name, const std::string& catalogue_name) {
  // A record, a partial file, or what SQLite keeps beside a copy someone opened.
  for (const char* other : {kRecordSuffix, kPartialSuffix, "-journal", "-wal", "-shm"}) {
    if (name.ends_with(other)) return false;
  }
  return name.starts_with(catalogue_name + kCopySuffix) ||
         name.starts_with(catalogue_name + kDatedCopySuffix);
}

bool IsRecordName(const std::string& name, const std::string& catalogue_name) {
  return name.ends_with(kRecordSuffix) &&
         IsCopyName(name.substr(0, name.size() - std::string(kRecordSuffix).size()),
                    catalogue_name);
}

bool IsOriginalName(const std::string& name, const std::string& catalogue_name) {
  const std::string prefix = catalogue_name + kCopySuffix;
  // With nothing after the prefix, the digit search below would find no offender and accept
  // "base.avant-".
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

std::string TemporaryCopyPath(const std::string& folder, const std::string& catalogue_path) {
  namespace fs = std::filesystem;
  // FNV-1a of the catalogue's name: short, and the same from one run to the next.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : fs::path(catalogue_path).filename().string()) {
    // The cast keeps a byte above 127, as in an accented name, from being sign-extended and
    // flipping the high bits of the hash.
    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
  }
  // Sixteen hex digits and the terminating zero.
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(hash));
  return (fs::path(folder) / (std::string(".kalimo-copie-") + hex.data() + kPartialSuffix)).string();
}

}  // namespace kalimo
