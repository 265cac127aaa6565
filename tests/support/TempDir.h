// A fresh temporary folder for one test, removed with everything in it when
// the object goes out of scope.
#pragma once

#include <filesystem>
#include <string>

namespace kalimo::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, as a text.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Writes `content` to `path`, creating its folders.
void WriteTextFile(const std::filesystem::path& path, const std::string& content);

}  // namespace kalimo::testing
