// The window's model: its members, the load steps, the start-up checks on
// activation, the two buttons, the outcome and the report. The update run
// (UpdateRun) and the restore (RestoreRun) keep the order of their steps and
// borrow the window for their length (RunWindow). Drawing belongs to the
// front-end (app/fltk, app/console); everything the person sees of the logic
// goes through the Ui seam.
//
// A front-end calls Load, then Activate when the window is shown, then the
// click handlers. Once the window is unloaded (outcome() is no longer
// kWaiting) the front-end ends the tool.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ReasonKeepingUi.h"
#include "app/RunReport.h"
#include "dataupdate/ReleaseNumber.h"
#include "schema/SchemaUpgrade.h"
#include "dataupdate/RunAccount.h"
#include "host/Env.h"
#include "host/ToolSettings.h"
#include "safeguard/Restore.h"
#include "ui/Ui.h"

namespace kalimo {

class Database;
struct RunWindow;

// How the tool ended; the front-ends map it to the exit status.
enum class Outcome {
  kWaiting,    // checks passed, no button pressed yet
  kCompleted,  // "Installation terminée"
  kFailed,     // a failure or refusal was shown
  kCancelled,  // BoutonAnnuler
};

// The exit status of the program: 0 completed, 1 failed (or never finished),
// 3 cancelled, 4 completed but its report (--report) could not be written. 2,
// a usage error, is decided before any window exists.
int ExitStatus(Outcome outcome, bool report_written = true);

// The title of the restore's boxes.
inline constexpr const char* kRestoreTitle = "KalimoWare, remise en place de la copie";

struct MainFormOptions {
  std::string release_path;  // the release database (KalimoUD.mdb)
  // What the message of a missing release adds (MissingReleaseAdvice); empty: nothing.
  std::string release_advice{};
  ToolSettings settings;
  std::optional<std::string> ini_override;  // --ini FILE instead of the search
  // Both stages on a temporary copy of the catalogue; the catalogue's file is
  // not touched.
  bool dry_run = false;
  // Where the report of the run is written when the window is unloaded; none: no report.
  std::optional<std::string> report_file{};
  // Where the report of every run is kept as well (RunHistory); none: not kept.
  std::optional<std::string> history_folder{};
  const Env* env = &Env::Default();
};

class MainForm {
 public:
  static constexpr const char* kCaption = "Mise à jour des données de KALIMOWARE";
  static inline const std::array<std::string, 3> kTitleLines = {
      "KALIMOWARE : mise  à  jour  des  données  N° " + std::to_string(kReleaseNumber),
      "Labos (Aubrac, Velmont, Sorinel, ...)", "+ Carte des émotions"};
  // The two instruction lines, with the blanks that indent them.
  static constexpr std::array<const char*, 2> kInstructionLines = {
      "               Veillez à ce que Kalimoware soit fermé avant de lancer la mise à jour",
      "                                      L'installation peut durer quelques minutes"};
  static constexpr const char* kBoutonOKText = "Cliquez ici pour démarrer";
  static constexpr const char* kBoutonAnnulerText = "Annuler";

  MainForm(Ui& ui, MainFormOptions options);

  // The load steps that are not drawing: IntVersion, the twips per pixel,
  // the status labels emptied.
  void Load();
  // The start-up checks; on failure the window is unloaded. Ignored once a
  // run has started or the window is unloaded.
  void Activate();
  // The update run. A click while a run is under way, or after the window
  // was unloaded, is set aside.
  void BoutonOK_Click();
  void BoutonAnnuler_Click();
  // The front-end's choice of the copy to put back: shown the copies (newest
  // first) and the default (the original), it gives the index of the copy,
  // or nothing to cancel.
  using CopyChoice = std::function<std::optional<std::size_t>(
      const std::vector<BackupCopy>& copies, std::size_t default_choice)>;
  // Puts back the copy of the catalogue that `choose` picks, through SQLite
  // (Restore.h), its progress in the status labels. Refused while another
  // run holds the catalogue, and while the host program runs, checked after
  // the choice and all through the restore. Ignored as BoutonOK_Click is.
  void RestoreBackup(const CopyChoice& choose);

  // Where the catalogue stands and the release the tool carries, for the
  // console before it starts; nothing when the catalogue cannot be read.
  std::optional<std::string> CatalogueStanding() const;

  Outcome outcome() const { return outcome_; }
  // What the schema upgrade of the run changed (or, in a dry run, would change).
  const std::vector<std::string>& SchemaChanges() const { return schema_changes_; }
  // What the data update of the run read, wrote and refused, up to where it
  // ended; empty when it did not start.
  const RunAccount& Account() const { return report_.account; }
  // The report of the run, complete once the window is unloaded.
  const RunReport& Report() const { return report_; }
  // Why the report could not be written to MainFormOptions::report_file;
  // nothing when it was, or when none was asked for.
  const std::optional<std::string>& ReportProblem() const { return report_problem_; }
  // Why the report could not be kept in MainFormOptions::history_folder;
  // nothing when it was, or when none was given. Never changes the status.
  const std::optional<std::string>& HistoryProblem() const { return history_problem_; }
  // After an update that failed once it had started writing: the copy of the
  // catalogue made before it, when one is there to be put back.
  std::optional<std::string> CopyAfterFailure() const;
  // The program's exit status once the window is unloaded.
  int ExitStatus() const { return kalimo::ExitStatus(outcome_, !report_problem_); }
  bool RunUnderWay() const { return running_; }

  // The release the run stamps, set by Load.
  std::int16_t IntVersion() const { return int_version_; }
  // The screen's twips per pixel, rounded, set by Load.
  std::int16_t IntTwipsPerPixelX() const { return int_twips_per_pixel_x_; }
  std::int16_t IntTwipsPerPixelY() const { return int_twips_per_pixel_y_; }
  // The host's install directory, without a trailing '/', set by the start-up checks.
  const std::string& HostDirectory() const { return host_directory_; }
  // The full path of Kalimo.ini, set by the start-up checks; the run reads the
  // catalogue's path there once and hands it to both stages.
  const std::string& IniFilePath() const { return ini_file_path_; }

 private:
  // The start-up checks; a failure closes the window.
  void RunStartUpChecks();
  // Kalimo.ini from the three folders; the empty text after the beep and the message.
  std::string SearchIniFile();
  // What the update run and the restore run borrow of the window (RunWindow.h).
  RunWindow Lend();
  // Keeps the window's place and size and changes only its z-order.
  void ChangeZOrder(ZOrder placement);
  // Not topmost, the message, then the window unloaded.
  void FailStartUp(const std::string& text, const std::string& title,
                   MessageIcon icon = MessageIcon::kNone);
  void Close(Outcome outcome);
  // Ends the report as `outcome` says and writes it where it was asked for.
  void FinishReport(Outcome outcome);
  // The title of the start-up checks' boxes: the trial's own in a trial.
  const char* InstallationTitle() const;
  // Keeps the report in the history folder, noting why it could not be.
  void KeepInHistory();
  // Notes the catalogue's release once the run holds it; read again at the end.
  void NoteReleaseBefore(const std::string& catalogue_path);
  std::optional<std::int32_t> CatalogueRelease(const std::string& catalogue_path) const;

  // Every box of the run passes through it; declared before ui_, which refers to it.
  ReasonKeepingUi reason_ui_;
  Ui& ui_;
  MainFormOptions options_;
  std::int16_t int_version_ = 0;
  std::int16_t int_twips_per_pixel_x_ = 0;
  std::int16_t int_twips_per_pixel_y_ = 0;
  std::string host_directory_;
  std::string ini_file_path_;
  Outcome outcome_ = Outcome::kWaiting;
  std::vector<std::string> schema_changes_;
  RunReport report_;
  std::optional<std::string> report_problem_;
  std::optional<std::string> history_problem_;
  bool stages_started_ = false;  // the schema upgrade started: a failure is no longer a refusal
  bool running_ = false;
  bool catalogue_held_ = false;  // the run took hold of the catalogue: its release is read at the end
};

}  // namespace kalimo
