// The PE version reader over any bytes: a version or nothing, never a read
// outside the image (AddressSanitizer watches), and the same answer twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/ExeVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so a read past the end is caught.
  auto* image = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
  std::copy(data, data + size, image);
  const std::span<const unsigned char> bytes(image, size);
  const std::optional<std::int32_t> first = kalimo::ReadExeVersion(bytes);
  if (kalimo::ReadExeVersion(bytes) != first) std::abort();
  std::free(image);
  return 0;
}
