// A failing disk for tests: an SQLite VFS that wraps the default one, counts
// the xWrite, xSync and xLock calls of every file SQLite opens (databases and
// their journals), and fails the chosen one with the chosen code: an I/O
// error, a full disk, a damaged file or no memory at a write, busy or locked
// at a lock, as another program holding the file would.
//
//   FailingVfs counting;                       // counts only
//   ... run ...; int writes = counting.Calls(FaultCall::kWrite);
//
//   FailingVfs vfs({.call = FaultCall::kWrite, .nth = 40, .code = SQLITE_FULL, .sticky = true});
//   ... run: the 40th write and every later one fail ...
//   vfs.Disarm();                              // a sound disk again
//   vfs.Arm(std::nullopt);                     // counts afresh
//
// Syncs are counted but not carried out (tests need no durability).
// While the object lives it is SQLite's default VFS, so the engine uses it
// without knowing; the former default comes back when it goes. One at a time.
// Connections opened while it lived must be closed before it goes.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>

namespace kalimo::testing {

enum class FaultCall { kWrite, kSync, kLock };

struct Fault {
  FaultCall call = FaultCall::kWrite;
  int nth = 1;    // the first failing call, counted from 1
  int code = SQLITE_IOERR;  // or SQLITE_FULL, SQLITE_CORRUPT, SQLITE_NOMEM, SQLITE_BUSY...
  // A full disk stays full: every later call of that kind fails too.
  bool sticky = false;
};

class FailingVfs {
 public:
  FailingVfs();  // counts, never fails
  explicit FailingVfs(const Fault& fault);
  ~FailingVfs();
  FailingVfs(const FailingVfs&) = delete;
  FailingVfs& operator=(const FailingVfs&) = delete;

  // Counts from zero again and fails the chosen call, if any, from now on.
  void Arm(std::optional<Fault> fault);
  // Counts on, fails nothing more.
  void Disarm();

  // The calls of that kind made so far, failed ones included.
  int Calls(FaultCall call) const;
  // How many calls were failed.
  int Failures() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kalimo::testing
