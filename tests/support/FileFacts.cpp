/*
 * Reads and writes whole files in binary and takes the snapshot of content and modification time
 * that tests compare.
 */
#include "FileFacts.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace kalimo::testing {

std::string ReadBytes(const std::string& path) {
  // A file that does not open reads as empty bytes, just as an empty one does.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

FileFacts FactsOf(const std::string& path) {
  FileFacts facts;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return facts;
  facts.bytes = ReadBytes(path);
  facts.modified = status.st_mtim;
  return facts;
}

}  // namespace kalimo::testing
