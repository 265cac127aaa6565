#include "catalogue/Transaction.h"

#include "catalogue/Database.h"

namespace kalimo {

Transaction::Transaction(Database& database) : database_(database) {
  database_.BeginTrans();
  open_ = true;
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    if (database_.IsOpen() && database_.InTransaction()) database_.CommitTrans();
  } catch (...) {
    // Never throw from a destructor; the connection commits when it closes.
  }
}

void Transaction::Checkpoint() {
  Commit();
  database_.BeginTrans();
  open_ = true;
}

void Transaction::Commit() {
  if (!open_) return;
  open_ = false;
  database_.CommitTrans();
}

}  // namespace kalimo
