// The trial's account saved as text where the person chose: what it holds
// (when, the catalogue, the outcome, the schema changes and the whole
// account, every kept refusal included), the name proposed, and the box's
// words once it was written or not. The file chooser is the front-end's.
#pragma once

#include <string>
#include <vector>

#include "app/RunReport.h"

namespace kalimo {

// What the trial's save button writes.
std::string TrialAccountText(const RunReport& report,
                             const std::vector<std::string>& schema_changes);

// The name the save proposes: the trial's date and time.
std::string ProposedAccountName();

// The save's end, for the front-end's box.
struct SavedAccount {
  bool saved = false;
  std::string message;  // where it was written, or why it was not
};

// Writes the account whole at `path` (WriteFileWhole).
SavedAccount SaveTrialAccount(const std::string& path, const RunReport& report,
                              const std::vector<std::string>& schema_changes);

}  // namespace kalimo
