// The front-ends of the desktop menu's two actions, each a small window of
// its own (TaskWindow): the trial on a copy and the restore of a copy. Free
// of FLTK, so main.cpp can include it.
#pragma once

#include "app/MainForm.h"

namespace kalimo {

// The trial: a start button, its progress, then its account as a table that
// scrolls and a button that saves it as text in the user's home folder. The
// window stays until closed; returns ExitStatus (3 when closed unstarted).
int RunTrialWindow(MainFormOptions options);

// The restore: the copies with their date, release and size, the newest
// chosen, a confirm button, progress, then the outcome in plain words.
int RunRestoreWindow(MainFormOptions options);

}  // namespace kalimo
