// The update run behind the window's OK button, in its order: the host
// program's check, the run's lock, the hold on the catalogue, the input
// checks, the backup, the room, then the schema upgrade and the data update
// (on a temporary copy in a trial). Every end goes through the window it
// borrows (RunWindow), which finishes the report and unloads the window.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/RunWindow.h"
#include "safeguard/InputChecks.h"
#include "schema/SchemaUpgrade.h"

namespace kalimo {

class UpdateRun {
 public:
  explicit UpdateRun(RunWindow window) : window_(std::move(window)) {}

  // The whole run; it has closed the window when it returns.
  void Run();

 private:
  enum class Stage { kSchemaUpgrade, kDataUpdate };

  // The hourglass and the wait label, which tells a trial apart.
  void ShowWaiting();
  // The steps once the run holds its lock, up to the stages.
  void RunHeld(const InputFiles& files);
  // True when the input checks let the run go on; otherwise the window is closed.
  bool PassInputChecks(const InputFiles& files);
  // True when the backup asked for was made (or none was); otherwise the window is closed.
  bool MakeBackup(const std::string& catalogue_path);
  // BackupCopies as understood; nothing, named in the report and shown, when it was not.
  std::optional<int> CopiesKeptSetting();
  // The stages on a temporary copy of the catalogue.
  void RunDryRun(const std::string& catalogue_path);
  // Both stages on the catalogue at `catalogue_path`, their messages through `stage_ui`.
  void RunStages(const std::string& catalogue_path, Ui& stage_ui);
  // The rows the schema upgrade added, in the account before the data update's.
  void CountSchemaRows(const SchemaRowsAdded& rows);
  // The end box of a completed run.
  void Complete();
  // The stage's failure box; in a trial, one that tells the trial's end.
  void FailStage(Stage stage);

  RunWindow window_;
};

}  // namespace kalimo
