/*
 * Builds a Windows executable image in memory and can write it to a file. MakePeImage first gets
 * the resource bytes from VersionResource, because their size decides the section count and the
 * other sizes, and then fills in the headers and the section at computed offsets. Buffer grows
 * with zeros, so a header field that is not set reads as zero. WritePeFile puts the finished image
 * on disk.
 */
#include "pe/PeImage.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace kalimo::pe {
namespace {

// Directly after the 64-byte DOS header, whose last field, at 0x3C, holds this offset.
constexpr std::uint32_t kPeHeaderOffset = 0x40;
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
// The only section begins one section alignment into memory; the headers, 0x200 bytes in the file,
// fit in the space before it.
constexpr std::uint32_t kResourceRva = kSectionAlignment;
constexpr std::uint32_t kDataDirectoryCount = 16;
constexpr std::uint32_t kResourceDirectoryIndex = 2;

// Rounds up to a multiple of the alignment, which must not be zero: 180 with 0x200 gives 691 / 512
// * 512 = 512. Zero stays zero, so an absent resource takes no room.
constexpr std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// A growing little-endian byte buffer written at fixed offsets.
class Buffer {
 public:
  void U8(std::size_t at, std::uint8_t value) { Put(at, value, 1); }
  void U16(std::size_t at, std::uint16_t value) { Put(at, value, 2); }
  void U32(std::size_t at, std::uint32_t value) { Put(at, value, 4); }
  void U64(std::size_t at, std::uint64_t value) { Put(at, value, 8); }
  // Writes two bytes per code unit and adds no terminator; the caller includes the NUL in the view
  // if it wants one.
  void Utf16(std::size_t at, std::u16string_view text) {
    for (char16_t c : text) {
      U16(at, c);
      at += 2;
    }
  }
  void Bytes(std::size_t at, const std::vector<unsigned char>& bytes) {
    Grow(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Never shrinks, and the bytes it adds are zero. Fields can therefore be written in any order
  // and gaps need no filling.
  void Grow(std::size_t size) {
    if (data_.size() < size) data_.resize(size);
  }
  std::size_t Size() const { return data_.size(); }
  // Moves the bytes out, so this must be the last call on the buffer.
  std::vector<unsigned char> Take() { return std::move(data_); }

 private:
  // Stores the lowest byte first: 0x5A4D becomes 4D 5A, the letters MZ.
  void Put(std::size_t at, std::uint64_t value, int width) {
    Grow(at + width);
    for (int i = 0; i < width; ++i) data_[at + i] = static_cast<unsigned char>(value >> (8 * i));
  }
  std::vector<unsigned char> data_;
};

// The .rsrc section's content: the three directory levels (type RT_VERSION,
// name 1, language en-US), one data entry and the VS_VERSION_INFO block with
// its fixed information and no children.
std::vector<unsigned char> VersionResource(const std::array<std::uint16_t, 4>& version) {
  constexpr std::uint32_t kRtVersion = 16;
  constexpr std::uint32_t kVersionInfoId = 1;
  constexpr std::uint32_t kLanguageEnUs = 0x0409;
  constexpr std::uint32_t kSubdirectory = 0x80000000;
  constexpr std::uint32_t kDirectorySize = 16 + 8;  // header and one entry
  // The three directories start at 0, 24 and 48, so the data entry is at 72, the version block at
  // 88 and the fixed information at 128.
  constexpr std::uint32_t kDataEntry = 3 * kDirectorySize;
  constexpr std::uint32_t kBlock = kDataEntry + 16;
  // Three 16-bit fields and 16 UTF-16 units take 6 + 32 = 38 bytes; the value must start on a
  // multiple of 4, hence 40.
  constexpr std::uint32_t kFixedInfo = kBlock + 40;
  constexpr std::uint16_t kFixedInfoSize = 52;
  constexpr std::uint16_t kBlockSize = 40 + kFixedInfoSize;

  Buffer out;
  const std::uint32_t ids[] = {kRtVersion, kVersionInfoId, kLanguageEnUs};
  for (std::uint32_t level = 0; level < 3; ++level) {
    const std::uint32_t at = level * kDirectorySize;
    out.U16(at + 14, 1);  // one entry with a number, none with a name
    out.U32(at + 16, ids[level]);
    // The high bit marks an offset that leads to another directory. The levels get 0x80000018,
    // 0x80000030 and plain 72, the last being the data entry; these offsets count from the start
    // of the section.
    out.U32(at + 20, level < 2 ? kSubdirectory | (at + kDirectorySize) : kDataEntry);
  }
  // Unlike the directory offsets, this is an address relative to the image base: 0x1000 + 88 =
  // 0x1058. It has to follow the section if that moves.
  out.U32(kDataEntry, kResourceRva + kBlock);
  out.U32(kDataEntry + 4, kBlockSize);

  out.U16(kBlock, kBlockSize);
  out.U16(kBlock + 2, kFixedInfoSize);
  out.U16(kBlock + 4, 0);                                              // binary value
  out.Utf16(kBlock + 6, std::u16string_view(u"VS_VERSION_INFO", 16));  // with its NUL

  // Two 16-bit parts share each word, the first in the upper half: version 3,4,0,7 gives
  // 0x00030004 and 0x00000007.
  const std::uint32_t ms = std::uint32_t{version[0]} << 16 | version[1];
  const std::uint32_t ls = std::uint32_t{version[2]} << 16 | version[3];
  const std::uint32_t fixed[13] = {0xFEEF04BD,          // signature
                                   0x00010000,          // structure version 1.0
                                   ms,         ls,      // file version
                                   ms,         ls,      // product version
                                   0x3F,                // flags mask
                                   0,                   // flags
                                   0x00040004,          // VOS_NT_WINDOWS32
                                   1,                   // VFT_APP
                                   0,          0,  0};  // subtype, date
  // 13 words of 4 bytes fill exactly the 52 bytes declared as kFixedInfoSize.
  for (std::uint32_t i = 0; i < 13; ++i) out.U32(kFixedInfo + 4 * i, fixed[i]);
  return out.Take();
}

}  // namespace

std::vector<unsigned char> MakePeImage(const PeImageOptions& options) {
  const bool wide = options.is_64_bit;
  std::vector<unsigned char> resource;
  if (options.file_version) resource = VersionResource(*options.file_version);
  // Without a version the resource stays empty; the section count and both resource sizes are then
  // zero and the image consists of headers only.
  const std::uint16_t section_count = resource.empty() ? 0 : 1;

  const std::uint32_t coff = kPeHeaderOffset + 4;
  const std::uint32_t optional = coff + 20;
  const std::uint16_t optional_size = (wide ? 112 : 96) + 8 * kDataDirectoryCount;
  const std::uint32_t section_table = optional + optional_size;
  // For PE32 the section table is at 88 + 224 = 312 and one 40-byte entry ends at 352; for PE32+
  // the figures are 328 and 368. Both round up to 512.
  const std::uint32_t headers_size = AlignUp(section_table + 40 * section_count, kFileAlignment);
  const auto resource_size = static_cast<std::uint32_t>(resource.size());
  const std::uint32_t resource_raw_size = AlignUp(resource_size, kFileAlignment);
  // Sizes in memory follow the section alignment: 0x2000 with the version resource, 0x1000 without
  // it.
  const std::uint32_t image_size = kSectionAlignment + AlignUp(resource_size, kSectionAlignment);

  Buffer out;
  // DOS header: its signature and where the PE header is; no DOS program.
  out.U16(0, 0x5A4D);
  out.U32(0x3C, kPeHeaderOffset);
  // The bytes P, E, 0, 0 in file order.
  out.U32(kPeHeaderOffset, 0x00004550);

  // COFF file header.
  out.U16(coff, wide ? 0x8664 : 0x014C);
  out.U16(coff + 2, section_count);
  // A reader finds the section table by adding this size to the start of the optional header, so
  // it has to differ between the two formats.
  out.U16(coff + 16, optional_size);
  // Executable without relocations; 32-bit machine, or large addresses for 64 bits.
  out.U16(coff + 18, wide ? 0x0023 : 0x0103);

  // Optional header; the fields that differ in width are set apart.
  out.U16(optional, wide ? 0x20B : 0x10B);
  out.U32(optional + 8, resource_raw_size);  // size of initialised data
  out.U32(optional + 32, kSectionAlignment);
  out.U32(optional + 36, kFileAlignment);
  out.U16(optional + 40, 6);  // operating system version 6.0
  out.U16(optional + 48, 6);  // subsystem version 6.0
  out.U32(optional + 56, image_size);
  out.U32(optional + 60, headers_size);
  out.U16(optional + 68, 2);  // Windows GUI
  // In PE32+ the image base takes 8 bytes from offset 24, while PE32 has another field there and a
  // 4-byte base at 28. The stack and heap sizes also double in width, which moves the directory
  // count from 92 to 108.
  if (wide) {
    out.U64(optional + 24, 0x140000000);  // image base
    out.U64(optional + 72, 0x100000);     // stack reserve, commit
    out.U64(optional + 80, 0x1000);
    out.U64(optional + 88, 0x100000);  // heap reserve, commit
    out.U64(optional + 96, 0x1000);
    out.U32(optional + 108, kDataDirectoryCount);
  } else {
    out.U32(optional + 28, 0x400000);
    out.U32(optional + 72, 0x100000);
    out.U32(optional + 76, 0x1000);
    out.U32(optional + 80, 0x100000);
    out.U32(optional + 84, 0x1000);
    out.U32(optional + 92, kDataDirectoryCount);
  }
  const std::uint32_t directories = optional + (wide ? 112 : 96);
  out.Grow(directories + 8 * kDataDirectoryCount);

  if (!resource.empty()) {
    // A directory entry is an address and a size; the other entries stay zero, meaning absent.
    out.U32(directories + 8 * kResourceDirectoryIndex, kResourceRva);
    out.U32(directories + 8 * kResourceDirectoryIndex + 4, resource_size);
    const std::uint32_t header = section_table;
    out.Bytes(header, {'.', 'r', 's', 'r', 'c', 0, 0, 0});
    // The unpadded 180 bytes, whereas the raw size below is the padded 512 that the section
    // occupies in the file.
    out.U32(header + 8, resource_size);  // virtual size
    out.U32(header + 12, kResourceRva);
    out.U32(header + 16, resource_raw_size);
    // The section's position in the file, right after the padded headers; the resource bytes are
    // copied to this same offset below.
    out.U32(header + 20, headers_size);
    out.U32(header + 36, 0x40000040);  // initialised data, readable
    out.Bytes(headers_size, resource);
  }
  // Pads the last section to its declared raw size: 1024 bytes in all with a version, 512 without.
  out.Grow(headers_size + resource_raw_size);
  return out.Take();
}

void WritePeFile(const std::string& path, const PeImageOptions& options) {
  const std::vector<unsigned char> image = MakePeImage(options);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  // Also catches a file that could not be opened, since the stream stays in its failed state
  // through the write.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace kalimo::pe
