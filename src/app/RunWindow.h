// What a run borrows from the window's model for as long as it runs: the
// boxes, the options, the report, and the ways it ends the window. MainForm
// lends it to the update run (UpdateRun) and the restore run (RestoreRun);
// the window's model keeps the state, the runs keep the order of the steps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"

namespace kalimo {

class EngineError;
class RunLock;

// The host program whose running process stops a run.
inline constexpr const char* kHostExecutable = "Kalimo.exe";
inline constexpr const char* kTitleInstallation = "KalimoWare, complément d'installation";
// A trial's boxes speak of the trial, never of an installation.
inline constexpr const char* kTitleTrial = "KalimoWare, essai de la mise à jour";
inline constexpr const char* kTitleDone = "KalimoWare, mise à jour";

struct RunWindow {
  Ui& ui;
  const MainFormOptions& options;
  RunReport& report;
  std::int16_t int_version;
  // The full path of Kalimo.ini the start-up checks found.
  const std::string& ini_file_path;
  // What the schema upgrade changed; the update run fills it.
  std::vector<std::string>& schema_changes;
  // Set when the schema upgrade starts: a failure is no longer a refusal.
  bool& stages_started;
  // Ends the window: the report finished and kept, the window unloaded.
  std::function<void(Outcome)> close;
  // Keeps the window's place and size and changes only its z-order.
  std::function<void(ZOrder)> change_z_order;
  // Notes the catalogue's release once the run holds it; read again at the end.
  std::function<void(const std::string& catalogue_path)> note_release_before;

  // True when the host program runs.
  bool HostRuns() const;
  // True when the host program runs; the refusal was shown and the window closed.
  bool RefuseWhileHostRuns();
  // True when another run holds the catalogue; the refusal was shown and the window closed.
  bool RefuseWhenBusy(const RunLock& lock, const std::string& catalogue_path);
  // The error's box (through `error_ui`), kept in the report, then the window closed.
  void EndOnError(Ui& error_ui, const EngineError& error);
  // A refusal's text, with a beep, kept in the report; then the window closed.
  void Refuse(const std::string& refusal);
};

}  // namespace kalimo
