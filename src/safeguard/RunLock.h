// One run at a time on a catalogue: an flock(2) lock on the catalogue's own
// file, held from before the first check to the end of the run (the dry run
// and the restore included).
//
// flock locks are apart from the POSIX locks SQLite takes on the same file,
// so the lock neither blocks nor is released by the engine's connections.
// Opening the file for reading changes nothing in it, not even its times.
#pragma once

#include <string>

namespace kalimo {

class RunLock {
 public:
  // Tries the lock at once, never waiting. A file that cannot be opened is
  // not locked and not busy: the input checks tell what is wrong with it.
  explicit RunLock(const std::string& catalogue_path);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Another run holds the catalogue.
  bool Busy() const { return busy_; }
  bool Held() const { return fd_ >= 0 && !busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

// The message of a refused second run, naming the catalogue.
std::string RunLockBusyText(const std::string& catalogue_path);

}  // namespace kalimo
