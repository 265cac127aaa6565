// The front-ends of the desktop menu's three actions, each a small window of
// its own (TaskWindow): the trial on a copy, the restore of a copy and the
// history of the kept runs. Free of FLTK, so main.cpp can include it.
#pragma once

#include <optional>
#include <string>

#include "app/MainForm.h"

namespace kalimo {

// The trial: a start button, its progress, then its account as a table that
// scrolls and a button that saves it as text through the file chooser. The
// window stays until closed; returns ExitStatus (3 when closed unstarted).
int RunTrialWindow(MainFormOptions options);

// The restore: the copies with their date, release and size, the newest
// chosen, a confirm button, progress, then the outcome in plain words.
int RunRestoreWindow(MainFormOptions options);

// The history: the kept runs of `folder` (RunHistory), newest first; a run
// chosen shows its account. Returns 0 once closed.
int RunHistoryWindow(const std::optional<std::string>& folder);

}  // namespace kalimo
