/*
 * Makes a uniquely named folder for each TempDir, deletes it in the destructor, and writes text
 * files for tests.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kalimo::testing {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the string must be writable and holds the real name
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "kalimo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteTextFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kalimo::testing
