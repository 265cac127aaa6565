/*
 * Walks a PE image from its DOS header to the fixed version information and returns the upper 32
 * bits of the file version. GetExeVersion loads a file and hands its bytes to ReadExeVersion,
 * which runs a PeReader over them. ReadHeaders has to come first, since it fills the resource
 * address and the section list by which later steps turn image addresses into file offsets. Reads
 * of the image go through Bytes, and a step that fails ends the whole search with nothing.
 */
#include "host/ExeVersion.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace kalimo {
namespace {

// Larger files are not executables this tool deals with.
constexpr std::uint64_t kMaxImageSize = std::uint64_t{1} << 30;

constexpr std::uint16_t kDosSignature = 0x5A4D;     // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kVersionInfoId = 1;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
// In an entry's second word this bit marks a subdirectory rather than a data entry; the other bits
// are the offset.
constexpr std::uint32_t kHighBit = 0x80000000;
// The root block: three 16-bit words, the key "VS_VERSION_INFO" in UTF-16
// with its NUL, padding to 32 bits, then the 52-byte fixed information.
constexpr std::uint64_t kFixedInfoOffset = 40;
constexpr std::uint64_t kFixedInfoSize = 52;
constexpr std::u16string_view kVersionKey = u"VS_VERSION_INFO";

// Little-endian reads that fail instead of leaving the bytes.
class Bytes {
 public:
  explicit Bytes(std::span<const unsigned char> data) : data_(data) {}

  // Compares by subtraction because offset + length could wrap around. A length of 0 is accepted
  // right at the end of the data.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  std::optional<std::uint16_t> U16(std::uint64_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
  }
  std::uint64_t Size() const { return data_.size(); }
  std::optional<std::uint32_t> U32(std::uint64_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    // Each byte is widened to unsigned 32 bits first: as an int, a top byte of 0x80 or more would
    // be shifted into the sign bit.
    return static_cast<std::uint32_t>(data_[offset]) | std::uint32_t{data_[offset + 1]} << 8 |
           std::uint32_t{data_[offset + 2]} << 16 | std::uint32_t{data_[offset + 3]} << 24;
  }

 private:
  std::span<const unsigned char> data_;
};

// raw_size is already cut down to the bytes that the file holds.
struct Section {
  std::uint32_t virtual_address;
  std::uint32_t raw_size;
  std::uint32_t raw_offset;
};

// Serves for one FileVersionMs call, as ReadHeaders appends to sections_. It only views the image,
// which must outlive it.
class PeReader {
 public:
  explicit PeReader(std::span<const unsigned char> image) : bytes_(image) {}

  std::optional<std::int32_t> FileVersionMs() {
    if (!ReadHeaders()) return std::nullopt;
    // Type, then name, then language: three fixed levels, so a directory
    // that points back at itself cannot make the walk loop.
    auto names = FindSubdirectory(0, kRtVersion);
    if (!names) return std::nullopt;
    auto languages = FindSubdirectory(*names, kVersionInfoId);
    if (!languages) return std::nullopt;
    auto leaf = FirstLeaf(*languages);
    if (!leaf) return std::nullopt;
    return FromDataEntry(*leaf);
  }

 private:
  bool ReadHeaders() {
    // An empty optional equals no value, so an image too short for the field fails just like a
    // wrong signature.
    if (bytes_.U16(0) != kDosSignature) return false;
    auto pe = bytes_.U32(0x3C);
    if (!pe || bytes_.U32(*pe) != kPeSignature) return false;
    // Offsets are summed in 64 bits, so a header offset near the 32-bit limit cannot wrap back
    // into the file.
    const std::uint64_t coff = std::uint64_t{*pe} + 4;
    auto section_count = bytes_.U16(coff + 2);
    auto optional_size = bytes_.U16(coff + 16);
    if (!section_count || !optional_size) return false;
    const std::uint64_t optional = coff + 20;
    auto magic = bytes_.U16(optional);
    std::uint64_t count_at;
    std::uint64_t directories_at;
    if (magic == kPe32Magic) {
      count_at = 92, directories_at = 96;
    } else if (magic == kPe32PlusMagic) {
      count_at = 108, directories_at = 112;
    } else {
      return false;
    }
    // For PE32 this is 96 + 8 * 2 = 112, so the optional header must be at least 120 bytes long;
    // for PE32+ it is 128 and 136.
    const std::uint64_t resource_entry = directories_at + 8 * kResourceDirectoryIndex;
    auto directory_count = bytes_.U32(optional + count_at);
    if (!directory_count || *directory_count <= kResourceDirectoryIndex ||
        resource_entry + 8 > *optional_size) {
      return false;
    }
    auto resource_rva = bytes_.U32(optional + resource_entry);
    if (!resource_rva || *resource_rva == 0) return false;
    resource_rva_ = *resource_rva;

    // The section table follows the optional header at its declared size, which may exceed the
    // fields read above.
    const std::uint64_t table = optional + *optional_size;
    for (std::uint64_t i = 0; i < *section_count; ++i) {
      const std::uint64_t header = table + 40 * i;
      auto virtual_address = bytes_.U32(header + 12);
      auto raw_size = bytes_.U32(header + 16);
      auto raw_offset = bytes_.U32(header + 20);
      if (!virtual_address || !raw_size || !raw_offset) return false;
      // Only the part of a section that the file holds can be read.
      if (!bytes_.Has(*raw_offset, 0)) continue;
      // With 1000 bytes in the file, a section at 800 that claims 512 keeps 200. The result never
      // exceeds raw_size, so it fits back into 32 bits.
      const std::uint64_t held = std::min<std::uint64_t>(*raw_size, bytes_.Size() - *raw_offset);
      sections_.push_back({*virtual_address, static_cast<std::uint32_t>(held), *raw_offset});
    }
    return true;
  }

  // The file offset of `length` bytes at `rva`, all inside the data that the
  // file holds for one section.
  std::optional<std::uint64_t> FileOffset(std::uint64_t rva, std::uint64_t length) const {
    for (const Section& section : sections_) {
      if (rva < section.virtual_address) continue;
      // With a section at address 0x4000 stored at 0x1200, address 0x4010 gives 0x10 here and file
      // offset 0x1210.
      const std::uint64_t into = rva - section.virtual_address;
      if (into >= section.raw_size || length > section.raw_size - into) continue;
      return std::uint64_t{section.raw_offset} + into;
    }
    return std::nullopt;
  }

  // Resource directory offsets count from the start of the resource data.
  std::optional<std::uint64_t> ResourceOffset(std::uint64_t offset, std::uint64_t length) const {
    return FileOffset(resource_rva_ + offset, length);
  }

  // The entries of the directory at `directory` (a resource offset) as file
  // offsets, named entries first as they are stored.
  std::optional<std::vector<std::uint64_t>> Entries(std::uint32_t directory) const {
    auto header = ResourceOffset(directory, 16);
    if (!header) return std::nullopt;
    auto named = bytes_.U16(*header + 12);
    auto ids = bytes_.U16(*header + 14);
    if (!named || !ids) return std::nullopt;
    const std::uint64_t count = std::uint64_t{*named} + *ids;
    // The whole table is checked before the vector is filled, so a false count cannot make it grow
    // beyond what the file holds.
    auto first = ResourceOffset(std::uint64_t{directory} + 16, 8 * count);
    if (!first) return std::nullopt;
    std::vector<std::uint64_t> entries;
    for (std::uint64_t i = 0; i < count; ++i) entries.push_back(*first + 8 * i);
    return entries;
  }

  // The subdirectory under the entry with that number.
  std::optional<std::uint32_t> FindSubdirectory(std::uint32_t directory, std::uint32_t id) const {
    auto entries = Entries(directory);
    if (!entries) return std::nullopt;
    for (std::uint64_t entry : *entries) {
      auto name = bytes_.U32(entry);
      auto target = bytes_.U32(entry + 4);
      if (!name || !target) return std::nullopt;
      if (*name != id) continue;  // a named entry has its high bit set
      // The number was found but leads to data where a further level is due: the search ends
      // rather than trying later entries.
      if ((*target & kHighBit) == 0) return std::nullopt;
      return *target & ~kHighBit;
    }
    return std::nullopt;
  }

  // The data entry of the first language, as a resource offset.
  std::optional<std::uint32_t> FirstLeaf(std::uint32_t directory) const {
    auto entries = Entries(directory);
    if (!entries || entries->empty()) return std::nullopt;
    // The language number in the entry's first word is not looked at: whichever language is stored
    // first is taken.
    auto target = bytes_.U32(entries->front() + 4);
    if (!target || (*target & kHighBit) != 0) return std::nullopt;
    return *target;
  }

  std::optional<std::int32_t> FromDataEntry(std::uint32_t leaf) const {
    auto entry = ResourceOffset(leaf, 16);
    if (!entry) return std::nullopt;
    auto data_rva = bytes_.U32(*entry);
    auto data_size = bytes_.U32(*entry + 4);
    if (!data_rva || !data_size) return std::nullopt;
    // A data entry gives an image address, not an offset into the resource data, hence FileOffset
    // and not ResourceOffset.
    auto block = FileOffset(*data_rva, *data_size);
    if (!block) return std::nullopt;
    auto length = bytes_.U16(*block);
    auto value_length = bytes_.U16(*block + 2);
    // The sizes must nest: fixed information within the value, value within the block, block
    // within the data. The shortest block accepted is 40 + 52 = 92 bytes.
    if (!length || !value_length || *length > *data_size || *value_length < kFixedInfoSize ||
        kFixedInfoOffset + *value_length > *length) {
      return std::nullopt;
    }
    // Runs one past the 15 characters to check the NUL as well. The key then ends at 6 + 2 * 16 =
    // 38, which the padding brings to kFixedInfoOffset.
    for (std::size_t i = 0; i <= kVersionKey.size(); ++i) {
      char16_t expected = i < kVersionKey.size() ? kVersionKey[i] : u'\0';
      if (bytes_.U16(*block + 6 + 2 * i) != expected) return std::nullopt;
    }
    const std::uint64_t fixed = *block + kFixedInfoOffset;
    if (bytes_.U32(fixed) != kFixedInfoSignature) return std::nullopt;
    auto file_version_ms = bytes_.U32(fixed + 8);
    if (!file_version_ms) return std::nullopt;
    // Version 2.5 is 0x00020005, so 131077; a major version of 0x8000 or more comes out negative.
    return static_cast<std::int32_t>(*file_version_ms);
  }

  Bytes bytes_;
  std::uint32_t resource_rva_ = 0;
  std::vector<Section> sections_;
};

}  // namespace

std::optional<std::int32_t> ReadExeVersion(std::span<const unsigned char> image) {
  return PeReader(image).FileVersionMs();
}

std::optional<std::int32_t> GetExeVersion(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // Checked before the buffer is allocated, since the size decides how much memory is taken.
  if (error || size > kMaxImageSize) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> image(size);
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(size));
  // The file may have shrunk since its size was read: only the bytes that arrived are parsed, not
  // the zeros after them.
  image.resize(static_cast<std::size_t>(in.gcount()));
  return ReadExeVersion(image);
}

}  // namespace kalimo
