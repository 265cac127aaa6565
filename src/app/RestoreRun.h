// The restore run behind the window's restore: the catalogue looked for, the
// run's lock, the copies listed and one chosen, the host program's check, the
// room, then the copy put back through SQLite (Restore.h), its progress in
// the status labels. Every end goes through the window it borrows
// (RunWindow), which finishes the report and unloads the window.
#pragma once

#include <string>
#include <utility>

#include "app/RunWindow.h"

namespace kalimo {

class Database;

class RestoreRun {
 public:
  explicit RestoreRun(RunWindow window) : window_(std::move(window)) {}

  // The whole restore of the catalogue at `catalogue_path`; it has closed
  // the window when it returns.
  void Run(const std::string& catalogue_path, const MainForm::CopyChoice& choose);

 private:
  // True when the catalogue is there to be replaced; otherwise the failure was shown.
  bool CatalogueThere(const std::string& catalogue_path);
  // The steps once the run holds its lock.
  void RunHeld(const std::string& catalogue_path, const MainForm::CopyChoice& choose);
  // The chosen copy checked, opened and put back; the end box shown.
  void PutBackChosen(const BackupCopy& copy, const std::string& catalogue_path);
  // The copy put back, its progress shown; false after a failure it has shown.
  bool PutBack(const BackupCopy& copy, Database& source, const std::string& catalogue_path);
  // The progress of the copy in the status labels; false once the host program started.
  bool ShowProgress(int copied, int total);
  // A failure of the restore, shown; the window closed.
  void Fail(const std::string& text);

  RunWindow window_;
  int shown_percent_ = -1;
};

}  // namespace kalimo
