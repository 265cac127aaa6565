/*
 * Puts an SQLite VFS in front of the default one: calls are passed on, while writes, syncs and
 * lock requests are counted and can be answered with a chosen error instead. SQLite allocates one
 * block for each open file, holding our wrapper and then the real VFS's file, so a callback finds
 * the real file by pointer arithmetic. The callbacks are plain functions, so they reach the
 * counters, the armed fault and the real VFS through one file-wide pointer. That pointer must be
 * set before registration and stay valid until the last file is closed.
 */
#include "FailingVfs.h"

#include <cstring>
#include <optional>
#include <stdexcept>

namespace kalimo::testing {

struct FailingVfs::State {
  // SQLite keeps the address of this struct while it is registered, so the State must not move; it
  // lives on the heap for that reason.
  sqlite3_vfs vfs{};
  sqlite3_vfs* real = nullptr;
  std::optional<Fault> fault;
  int writes = 0;
  int syncs = 0;
  int locks = 0;
  int failures = 0;

  // The result for one more call of kind `call`: SQLITE_OK or the fault's code.
  int Count(FaultCall call) {
    // The counter goes up before the fault is looked at, so calls of other kinds and calls about
    // to fail are counted too.
    const int n = call == FaultCall::kWrite ? ++writes : call == FaultCall::kSync ? ++syncs : ++locks;
    if (!fault || fault->call != call) return SQLITE_OK;
    // With nth = 40, call 40 fails and call 41 passes; with sticky set, 41 and all later ones fail
    // as well.
    if (n == fault->nth || (fault->sticky && n > fault->nth)) {
      ++failures;
      return fault->code;
    }
    return SQLITE_OK;
  }
};

namespace {

// The one living shim; SQLite calls back through plain functions.
FailingVfs::State* active = nullptr;

// Our file: its methods, then the default VFS's file right behind it.
struct WrappedFile {
  // Must stay the first member: SQLite holds a pointer to it, which the callbacks cast back to
  // WrappedFile.
  sqlite3_file base;
  // A table for each file, since the real VFS may give different files different methods. It lives
  // in the same block as the file and needs no freeing.
  sqlite3_io_methods methods;
  // `this + 1` is the first byte after the wrapper; szOsFile, set in the constructor, reserves the
  // room there.
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<WrappedFile*>(file)->Real(); }

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), out, n, offset);
}
int Write(sqlite3_file* f, const void* in, int n, sqlite3_int64 offset) {
  // A refused write never reaches the real file, whose bytes stay as they were.
  if (int rc = active->Count(FaultCall::kWrite); rc != SQLITE_OK) return rc;
  return Real(f)->pMethods->xWrite(Real(f), in, n, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
// Counted, not done: a test needs no durability, and a real sync costs
// milliseconds.
int Sync(sqlite3_file*, int) { return active->Count(FaultCall::kSync); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  // Each request counts, so one transaction that climbs through several lock levels adds several.
  // A refused request leaves the real lock at its old level.
  if (int rc = active->Count(FaultCall::kLock); rc != SQLITE_OK) return rc;
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
// The shared-memory locks of WAL mode pass through here uncounted; kLock covers xLock alone.
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int delete_flag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), delete_flag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
}

// Our methods offer what the real file offers, no more.
sqlite3_io_methods WrapMethods(const sqlite3_io_methods& real) {
  sqlite3_io_methods m{};
  // SQLite reads iVersion to know which methods exist. A real file of version 2 gets the Shm
  // methods below while xFetch and xUnfetch stay null; anything above 3 is cut to 3, the last
  // version with forwarders here.
  m.iVersion = real.iVersion < 3 ? real.iVersion : 3;
  m.xClose = Close;
  m.xRead = Read;
  m.xWrite = Write;
  m.xTruncate = Truncate;
  m.xSync = Sync;
  m.xFileSize = FileSize;
  m.xLock = Lock;
  m.xUnlock = Unlock;
  m.xCheckReservedLock = CheckReservedLock;
  m.xFileControl = FileControl;
  m.xSectorSize = SectorSize;
  m.xDeviceCharacteristics = DeviceCharacteristics;
  if (m.iVersion >= 2) {
    m.xShmMap = ShmMap;
    m.xShmLock = ShmLock;
    m.xShmBarrier = ShmBarrier;
    m.xShmUnmap = ShmUnmap;
  }
  if (m.iVersion >= 3) {
    m.xFetch = Fetch;
    m.xUnfetch = Unfetch;
  }
  return m;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* wrapped = reinterpret_cast<WrappedFile*>(file);
  // Null until the real open has run, so that SQLite does not try to close a file that never came
  // to be.
  wrapped->base.pMethods = nullptr;
  // The real VFS builds its file in the room behind the wrapper. Its method table is known only
  // after this call, which is why ours is made afterwards.
  const int rc = active->real->xOpen(active->real, name, wrapped->Real(), flags, out_flags);
  // SQLite calls xClose only when pMethods is set, and the real file needs
  // its own close whenever it set its methods, failed open or not.
  if (wrapped->Real()->pMethods != nullptr) {
    wrapped->methods = WrapMethods(*wrapped->Real()->pMethods);
    wrapped->base.pMethods = &wrapped->methods;
  }
  return rc;
}

// Nor is the folder synced after a journal is deleted.
int Delete(sqlite3_vfs*, const char* name, int) { return active->real->xDelete(active->real, name, 0); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return active->real->xAccess(active->real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return active->real->xFullPathname(active->real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return active->real->xDlOpen(active->real, name); }
void DlError(sqlite3_vfs*, int size, char* out) { active->real->xDlError(active->real, size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return active->real->xDlSym(active->real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) { active->real->xDlClose(active->real, handle); }
int Randomness(sqlite3_vfs*, int n, char* out) {
  return active->real->xRandomness(active->real, n, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
  return active->real->xSleep(active->real, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
  return active->real->xCurrentTime(active->real, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
  return active->real->xGetLastError(active->real, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return active->real->xCurrentTimeInt64(active->real, out);
}

}  // namespace

FailingVfs::FailingVfs() : state_(std::make_unique<State>()) {
  // Thrown before anything is registered or `active` is changed, so the shim already living goes
  // on working.
  if (active != nullptr) throw std::logic_error("one FailingVfs at a time");
  sqlite3_initialize();
  State& s = *state_;
  // Must come before the registration below: once the shim is the default, this lookup would
  // return the shim and its calls would go round in circles.
  s.real = sqlite3_vfs_find(nullptr);
  // Version 2 adds xCurrentTimeInt64. Version 3 would promise system-call hooks, which are not
  // forwarded here.
  s.vfs.iVersion = 2;
  // Room for both parts of the block: a wrapper of 200 bytes and a real file of 120 would ask for
  // 320.
  s.vfs.szOsFile = static_cast<int>(sizeof(WrappedFile)) + s.real->szOsFile;
  s.vfs.mxPathname = s.real->mxPathname;
  s.vfs.zName = "kalimo-failing-disk";
  s.vfs.xOpen = Open;
  s.vfs.xDelete = Delete;
  s.vfs.xAccess = Access;
  s.vfs.xFullPathname = FullPathname;
  s.vfs.xDlOpen = DlOpen;
  s.vfs.xDlError = DlError;
  s.vfs.xDlSym = DlSym;
  s.vfs.xDlClose = DlClose;
  s.vfs.xRandomness = Randomness;
  s.vfs.xSleep = Sleep;
  s.vfs.xCurrentTime = CurrentTime;
  s.vfs.xGetLastError = GetLastError;
  s.vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  // Set before registering, as any connection may call back once the shim is the default.
  active = state_.get();
  sqlite3_vfs_register(&s.vfs, 1);
}

// The delegated constructor has finished by the time Arm runs, so the State exists and the shim is
// registered.
FailingVfs::FailingVfs(const Fault& fault) : FailingVfs() { Arm(fault); }

void FailingVfs::Arm(std::optional<Fault> fault) {
  state_->fault = fault;
  // `nth` thus counts from this moment: after 10 writes, arming nth = 3 fails the 13th.
  state_->writes = state_->syncs = state_->locks = state_->failures = 0;
}

// The counters are kept, so a test can still read them after the disk is sound again.
void FailingVfs::Disarm() { state_->fault.reset(); }

FailingVfs::~FailingVfs() {
  // When the default VFS is unregistered, SQLite picks some other as default, so the former one is
  // registered again explicitly. `active` is cleared last because the callbacks read it.
  sqlite3_vfs_unregister(&state_->vfs);
  sqlite3_vfs_register(state_->real, 1);
  active = nullptr;
}

int FailingVfs::Calls(FaultCall call) const {
  switch (call) {
    case FaultCall::kWrite:
      return state_->writes;
    case FaultCall::kSync:
      return state_->syncs;
    case FaultCall::kLock:
      return state_->locks;
  }
  return 0;  // not reached: the switch names every value
}

int FailingVfs::Failures() const { return state_->failures; }

}  // namespace kalimo::testing
