// The profile-file reader over any file content: the values the host and the
// tool read come back as UTF-8 of at most 254 characters without NUL, and the
// reader never throws.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/IniFile.h"

namespace {

// The file lives in memory; the reader opens it by its /proc path.
struct MemoryFile {
  MemoryFile() : fd(memfd_create("Kalimo.ini", 0)), path("/proc/self/fd/" + std::to_string(fd)) {
    if (fd < 0) std::abort();
  }
  void Fill(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
      std::abort();
    }
  }
  int fd;
  std::string path;
};

std::size_t Utf8Characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  file.Fill(data, size);
  static const char* const kLookups[][2] = {{"Files", "Kalimo Directory"},
                                            {"Files", "DataBase"},
                                            {"Settings", "ApplicationTitle"},
                                            {"Settings", "DatabasePassword"},
                                            {"élixirs", "clé"}};
  for (const auto& lookup : kLookups) {
    const std::string value = kalimo::ReadIniValue(file.path, lookup[0], lookup[1]);
    if (value.find('\0') != std::string::npos || !ValidUtf8(value) ||
        Utf8Characters(value) > kalimo::kMaxIniValueLength) {
      std::fprintf(stderr, "bad value for [%s] %s: %zu bytes\n", lookup[0], lookup[1], value.size());
      std::abort();
    }
  }
  return 0;
}
