// The account of a run as the console prints it: a short table of the counts
// by section and table, the first refused rows, and the row that ended the run.
#pragma once

#include <string>
#include <vector>

#include "dataupdate/RunAccount.h"

namespace kalimo {

// Refused rows the console shows; the report (--report) holds all the kept ones.
inline constexpr std::size_t kRefusalsShown = 10;

// The lines of the account, nothing for an empty one; a table with nothing
// counted is left out. `dry_run`: the account of a trial on a copy. The
// refused rows beyond `refusals_shown` are only counted.
std::vector<std::string> AccountLines(const RunAccount& account, bool dry_run,
                                      std::size_t refusals_shown = kRefusalsShown);

// A refused row in one line: where (table, key, field) and the engine's error.
std::string RefusalText(const RefusedRow& refusal);

// Where the error that ended the run arose, the value being written, and the
// error; nothing when the run was not ended by an error.
std::vector<std::string> FailureLines(const RunAccount& account);

}  // namespace kalimo
