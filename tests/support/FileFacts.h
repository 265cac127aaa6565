// What a test compares of a file to prove nothing touched it: its bytes and
// its modification time to the nanosecond.
#pragma once

#include <ctime>
#include <string>

namespace kalimo::testing {

struct FileFacts {
  std::string bytes;
  std::timespec modified{};
  bool operator==(const FileFacts& other) const {
    return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

// The file's facts; empty bytes and a zero time when it is missing.
FileFacts FactsOf(const std::string& path);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace kalimo::testing
