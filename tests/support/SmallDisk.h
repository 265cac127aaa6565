// A small file system of its own (tmpfs) mounted on a temporary folder, to
// fill a disk for real. Mounting needs root, as CI runs; elsewhere Mounted()
// is false and the test skips.
#pragma once

#include <sys/mount.h>

#include <cstdint>
#include <string>

#include "TempDir.h"

namespace kalimo::testing {

class SmallDisk {
 public:
  explicit SmallDisk(std::uintmax_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace kalimo::testing
