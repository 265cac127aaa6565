#include "catalogue/CommitGuard.h"

#include "catalogue/Database.h"

namespace kalimo {

CommitGuard::CommitGuard(Database& database) : database_(database) {
  database_.BeginTrans();
  open_ = true;
}

CommitGuard::~CommitGuard() {
  if (!open_) return;
  try {
    if (database_.IsOpen() && database_.InTransaction()) database_.CommitTrans();
  } catch (...) {
    // Never throw from a destructor; the connection commits when it closes.
  }
}

void CommitGuard::Checkpoint() {
  Commit();
  database_.BeginTrans();
  open_ = true;
}

void CommitGuard::Commit() {
  if (!open_) return;
  open_ = false;
  database_.CommitTrans();
}

}  // namespace kalimo
