/*
 * Shows why a run cannot go on and ends it through the borrowed window. The two tests return true
 * once they have shown their box and closed, and the caller must then stop; EndOnError and Refuse
 * close in every case. Each path shows its box before close, which unloads the window.
 */
#include "app/RunWindow.h"

#include "catalogue/EngineError.h"
#include "safeguard/RunLock.h"
#include "ui/DisplayText.h"

namespace kalimo {

namespace {
constexpr const char* kTitleRunning = "KALIMOWARE doit être fermé";
}  // namespace

bool RunWindow::HostRuns() const {
  return options.env->CountRunningProcesses(kHostExecutable) > 0;
}

bool RunWindow::RefuseWhileHostRuns() {
  if (!HostRuns()) return false;
  ui.ShowMessage(
      "KALIMOWARE est actuellement en cours d'exécution.\r\n"
      "Vous devez fermer KALIMOWARE et relancer la mise à jour",
      kTitleRunning, MessageIcon::kWarning);
  close(Outcome::kFailed);
  return true;
}

bool RunWindow::RefuseWhenBusy(const RunLock& lock, const std::string& catalogue_path) {
  if (!lock.Busy()) return false;
  ui.Beep();
  ui.ShowMessage(RunLockBusyText(catalogue_path));
  close(Outcome::kFailed);
  return true;
}

void RunWindow::EndOnError(Ui& error_ui, const EngineError& error) {
  // The report's fields must be filled before close, which finishes and keeps the report.
  report.error_number = error.Number();
  report.error_description = error.Description();
  // An error of an unguarded step ends the tool after its own box, without
  // the stage failure message.
  error_ui.ShowMessage("Erreur No " + FormatNumber(error.Number()) + "   " + error.Description());
  close(Outcome::kFailed);
}

void RunWindow::Refuse(const std::string& refusal) {
  ui.Beep();
  ui.ShowMessage(refusal);
  report.refusal = refusal;
  close(Outcome::kFailed);
}

}  // namespace kalimo
