// A small writer of Windows executable images (PE files) with an optional
// version resource. The sample installation writes its Kalimo.exe with it and
// the tests write the executables they read back.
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
void WritePeFile(const std::string& path, const PeImageOptions& options);

}  // namespace kalimo::pe
