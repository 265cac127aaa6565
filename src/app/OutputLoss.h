// A standard output that stopped taking text (a pipe closed by its reader, a
// full disk behind a redirection): the run goes on to its end, and the loss
// is told on standard error and in the exit status.
#pragma once

#include <string>

#include "app/ExitStatus.h"

namespace kalimo {

// The line told on standard error, with the first failed write's errno.
std::string OutputLostText(int error_number);

// `status` once output was lost: a completed run's 0 becomes
// kStatusOutputLost; the statuses of other endings stay, as they tell more.
int StatusAfterOutputLost(int status);

}  // namespace kalimo
