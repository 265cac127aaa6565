// A small writer of Windows executable images (PE files) with an optional
// version resource. The sample installation writes its Kalimo.exe with it and
// the tests write the executables they read back.
//
// The image is a valid PE32 (or PE32+) file with headers only and, when a
// version is given, one .rsrc section holding RT_VERSION -> 1 -> language
// 0x0409 -> VS_VERSION_INFO with its VS_FIXEDFILEINFO. It has no code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalimo::pe {

struct PeImageOptions {
  bool is_64_bit = false;
  // FILEVERSION a,b,c,d: dwFileVersionMS is a<<16|b. Nothing: no version resource.
  std::optional<std::array<std::uint16_t, 4>> file_version;
};

std::vector<unsigned char> MakePeImage(const PeImageOptions& options);
// Writes the image to `path`; throws std::runtime_error when it cannot.
void WritePeFile(const std::string& path, const PeImageOptions& options);

}  // namespace kalimo::pe
