// What the data update lends to its sections: the person, both databases, the
// error-handling modes, the shared row counter, the root-2 flag and the account.
//
// The frame owns everything referred to here for the whole run; a section
// opens and closes its own recordsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/Database.h"
#include "catalogue/ErrorModes.h"
#include "catalogue/CommitGuard.h"
#include "dataupdate/DataUpdate.h"
#include "dataupdate/RunAccount.h"
#include "ui/Ui.h"

namespace kalimo {

struct DataUpdateRun {
  Ui& ui;
  Database& catalogue;  // written
  Database& release;    // only read
  ErrorModes& modes;
  bool root2 = false;   // the catalogue held root 2 before any row was written
  std::int32_t row_number = 0;
  std::int32_t row_total = 0;
  // The section's transaction on the catalogue; set by the frame.
  CommitGuard* transaction = nullptr;
  int rows_since_commit = 0;
  // The context's; the fast paths are the catalogue's (Database::FastPathsInForce).
  RunTuning tuning{};
  // The stage caption of the section under way; set by the frame.
  std::string_view section{};
  // What the run read, wrote, refused and passed over.
  RunAccount account{};

  // The counts of `table` in the section under way. A step asks once, not per row.
  TableCounts& Counts(std::string_view table) { return account.Counts(section, table); }

  // Called after each source row: commits now and then so that a long
  // section keeps its work if the run is killed. True when it committed.
  bool RowDone() {
    if (transaction == nullptr || ++rows_since_commit < tuning.rows_per_commit) return false;
    transaction->Checkpoint();
    rows_since_commit = 0;
    return true;
  }
};

// A section's outcome, as the frame acts on it.
enum class SectionEnd {
  kNext,           // go on with the next section
  kSkipToClosing,  // a terrain opening failed: go on with the closing sections
  kFailed,         // a failure was shown; the data update returns false
};

}  // namespace kalimo
