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
// counted is left out. `dry_run`: the account of a trial on a copy.
std::vector<std::string> AccountLines(const RunAccount& account, bool dry_run);

}  // namespace kalimo
