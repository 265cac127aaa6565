/*
 * Takes the main window from its start-up checks through an update or a restore to its close. Load
 * must come first, since it sets the pixel sizes that the checks use to place the window. Activate
 * then runs the checks, which store the configuration path that later steps read, or close the
 * form at the first failure. BoutonOK_Click and RestoreBackup hand the form's state to UpdateRun
 * or RestoreRun through Lend. Endings go through Close, which records the outcome, finishes the
 * report and unloads the window; running_ and outcome_ keep a second run from starting.
 */
#include "app/MainForm.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

#include "app/ExitStatus.h"
#include "app/ReportFile.h"
#include "app/RestoreRun.h"
#include "app/RoundHalfEven.h"
#include "app/RunHistory.h"
#include "app/RunWindow.h"
#include "app/UpdateRun.h"
#include "catalogue/EngineError.h"
#include "host/ErrnoText.h"
#include "host/ExeVersion.h"
#include "host/HostError.h"
#include "host/IniFile.h"
#include "host/InstallationPaths.h"
#include "host/SpecialFolders.h"
#include "safeguard/CatalogueStanding.h"
#include "safeguard/Restore.h"
#include "ui/DisplayText.h"

namespace kalimo {

namespace {

constexpr const char* kTitleVersion = "Kalimoware, mise à jour impossible";
// Major version 3, minor 0, less one: the last refused version word.
constexpr std::int32_t kLastRefusedVersion = 0x2FFFF;

}  // namespace

int ExitStatus(Outcome outcome, bool report_written) {
  // The report counts only for a completed run; after a failure or a cancellation a report that
  // was not written leaves the status as it is. A form still waiting when the program ends is a
  // failure.
  switch (outcome) {
    case Outcome::kCompleted:
      return report_written ? kStatusCompleted : kStatusReportNotWritten;
    case Outcome::kWaiting:
      return kStatusFailed;
    case Outcome::kFailed:
      return kStatusFailed;
    case Outcome::kCancelled:
      return kStatusCancelled;
  }
  return kStatusFailed;
}

// ui_ is built over reason_ui_, which FinishReport later asks for the reason of a failure; a
// message sent straight to the caller's ui would bypass it.
MainForm::MainForm(Ui& ui, MainFormOptions options)
    : reason_ui_(ui), ui_(reason_ui_), options_(std::move(options)) {}

void MainForm::Load() {
  int_version_ = kReleaseNumber;
  report_.release = int_version_;
  report_.task = options_.dry_run ? RunTask::kDryRun : RunTask::kUpdate;
  int_twips_per_pixel_x_ = static_cast<std::int16_t>(RoundHalfEven(ui_.TwipsPerPixelX()));
  int_twips_per_pixel_y_ = static_cast<std::int16_t>(RoundHalfEven(ui_.TwipsPerPixelY()));
  ui_.SetLabel(Label::kStatus1, "");
  ui_.SetLabel(Label::kStatus2, "");
}

void MainForm::Activate() {
  // An activation during a run or after the close does nothing. One that comes while the form
  // still waits runs the checks again.
  if (running_ || outcome_ != Outcome::kWaiting) return;
  report_.started = RunReport::Clock::now();
  RunStartUpChecks();
}

void MainForm::RunStartUpChecks() {
  ChangeZOrder(ZOrder::kTopmost);

  // A path given with --ini is taken as it stands, without a search. Otherwise options_.env must
  // be set, because SearchIniFile dereferences it.
  ini_file_path_ = options_.ini_override ? *options_.ini_override : SearchIniFile();
  if (ini_file_path_.empty() || !VisibleFileExists(ini_file_path_)) {
    // The search has named the file it looked for; --ini names it here.
    std::string text = "Impossible de trouver le Répertoire de Kalimo.ini";
    if (options_.ini_override) {
      text += "\nFichier cherché : " + ini_file_path_ + " (option --ini) : " +
              WhyNotFound(ini_file_path_, false) + ".";
    }
    FailStartUp(text, InstallationTitle());
    return;
  }
  // The size is tested before any value is read from the file.
  if (IsOversizedIniFile(ini_file_path_)) {
    FailStartUp(OversizedIniFileText(ini_file_path_), InstallationTitle());
    return;
  }

  host_directory_ = ReadIniValue(ini_file_path_, "Files", "Kalimo Directory");
  if (host_directory_.empty() || !VisibleFileOrFolderExists(host_directory_)) {
    FailStartUp("Impossible de trouver le Répertoire de KalimoWare\n" +
                    SoughtPathLine(ini_file_path_, "Kalimo Directory", host_directory_, true),
                InstallationTitle());
    return;
  }

  try {
    host_directory_ = ExistingShortPath(host_directory_);
  } catch (const HostError&) {
    // The folder went between the two looks; the window closes as after the
    // other failures of the checks.
    ui_.ShowMessage("Impossible de trouver le fichier : " + host_directory_);
    ChangeZOrder(ZOrder::kNotTopmost);
    Close(Outcome::kFailed);
    return;
  }
  // The paths below add their own slash, so one at the end would be doubled.
  if (!host_directory_.empty() && host_directory_.back() == '/') host_directory_.pop_back();

  const std::string executable = host_directory_ + "/" + kHostExecutable;
  // No version means either that the file is missing or that it carries no number; the message
  // looks at the file again to tell which.
  std::optional<std::int32_t> version = GetExeVersion(executable);
  if (!version) {
    FailStartUp("Impossible de trouver le fichier Kalimo.exe\nFichier cherché : " + executable +
                    " : " + (VisibleFileExists(executable)
                                 ? std::string("il ne porte pas de numéro de version")
                                 : WhyNotFound(executable, false)) +
                    ".",
                InstallationTitle());
    return;
  }
  if (*version <= kLastRefusedVersion) {
    // The major number is in the upper 16 bits and the minor in the lower: 0x20005 is shown as 2.5
    // and refused, while 0x30000, version 3.0, passes. The unsigned type keeps the shift free of
    // sign bits.
    const auto word = static_cast<std::uint32_t>(*version);
    FailStartUp(
        "Cette mise à jour n'est compatible qu'avec les versions 3 ou supérieures\n"
        "La version de votre Kalimoware est : " +
            FormatNumber(word >> 16) + "." + FormatNumber(word & 0xFFFF),
        kTitleVersion, MessageIcon::kStop);
    return;
  }
}

std::string MainForm::SearchIniFile() {
  constexpr const char* kIniFileName = "/Kalimo.ini";
  if (std::optional<std::string> found = FindIniFile(kIniFileName, *options_.env)) return *found;
  ui_.Beep();
  ui_.ShowMessage(std::string("Impossible de trouver le fichier '") + kIniFileName);
  // The empty path makes RunStartUpChecks fail in its turn, so the box shown here is followed by
  // the one that closes the form.
  return {};
}

RunWindow MainForm::Lend() {
  // The callbacks hold `this`, so the lent window must not outlive the form.
  return RunWindow{.ui = ui_,
                   .options = options_,
                   .report = report_,
                   .int_version = int_version_,
                   .ini_file_path = ini_file_path_,
                   .schema_changes = schema_changes_,
                   .stages_started = stages_started_,
                   .close = [this](Outcome outcome) { Close(outcome); },
                   .change_z_order = [this](ZOrder placement) { ChangeZOrder(placement); },
                   .note_release_before =
                       [this](const std::string& catalogue_path) {
                         NoteReleaseBefore(catalogue_path);
                       }};
}

void MainForm::BoutonOK_Click() {
  if (running_ || outcome_ != Outcome::kWaiting) return;
  // Set before the run begins, so that clicks handled while it works are turned away by the
  // guards. The start time is taken anew as well, which leaves the wait for the click out of the
  // run's duration.
  running_ = true;
  report_.started = RunReport::Clock::now();
  try {
    UpdateRun(Lend()).Run();
  } catch (const std::bad_alloc&) {
    // Whatever stage ran out of memory, the person sees error 7 and the report is written.
    if (outcome_ == Outcome::kWaiting) Lend().EndOnError(ui_, EngineError(errors::kOutOfMemory));
  }
  running_ = false;
}

void MainForm::RestoreBackup(const CopyChoice& choose) {
  if (running_ || outcome_ != Outcome::kWaiting) return;
  running_ = true;
  // Replaces the task set by Load, so the report tells a restore and CopyAfterFailure offers no
  // copy for it.
  report_.task = RunTask::kRestore;
  report_.started = RunReport::Clock::now();
  const std::string catalogue_path = CatalogueDatabasePath(ini_file_path_);
  report_.catalogue_path = catalogue_path;
  RestoreRun(Lend()).Run(catalogue_path, choose);
  running_ = false;
}

const char* MainForm::InstallationTitle() const {
  return options_.dry_run ? kTitleTrial : kTitleInstallation;
}

std::optional<std::string> MainForm::CopyAfterFailure() const {
  // A copy is offered only after a real update that failed once its stages had started; a refusal,
  // a trial or a restore gives none. The report's end is set by FinishReport, so the answer has a
  // meaning only after the close.
  if (report_.task != RunTask::kUpdate || report_.end != RunEnd::kFailed ||
      outcome_ != Outcome::kFailed || report_.catalogue_path.empty()) {
    return std::nullopt;
  }
  const std::vector<BackupCopy> copies = ListBackupCopies(report_.catalogue_path);
  // The default choice is used as an index into the list, so an empty list has to leave first.
  if (copies.empty()) return std::nullopt;
  return copies[DefaultCopyChoice(copies)].path;
}

std::optional<std::string> MainForm::CatalogueStanding() const {
  const std::string catalogue_path = CatalogueDatabasePath(ini_file_path_);
  if (catalogue_path.empty()) return std::nullopt;
  try {
    return StandingText(catalogue_path,
                        LastUpdateOf(catalogue_path, options_.settings.database_password),
                        int_version_);
  } catch (const EngineError&) {
    return std::nullopt;
  }
}

void MainForm::BoutonAnnuler_Click() {
  if (running_ || outcome_ != Outcome::kWaiting) return;
  Close(Outcome::kCancelled);
}

void MainForm::ChangeZOrder(ZOrder placement) {
  const WindowTwips window = ui_.WindowGeometry();
  // A screen that reports less than half a twip per pixel would give a
  // divisor of 0; one keeps the quotients finite.
  const double per_pixel_x = std::max<std::int16_t>(int_twips_per_pixel_x_, 1);
  const double per_pixel_y = std::max<std::int16_t>(int_twips_per_pixel_y_, 1);
  // Converts twips to pixels: a left edge of 1500 twips at 15 twips per pixel gives 100.
  ui_.SetWindowPos(
      placement, RoundHalfEven(window.left / per_pixel_x), RoundHalfEven(window.top / per_pixel_y),
      RoundHalfEven(window.width / per_pixel_x), RoundHalfEven(window.height / per_pixel_y));
}

void MainForm::FailStartUp(const std::string& text, const std::string& title, MessageIcon icon) {
  ChangeZOrder(ZOrder::kNotTopmost);
  ui_.ShowMessage(text, title, icon);
  Close(Outcome::kFailed);
}

void MainForm::Close(Outcome outcome) {
  // The outcome is set before the window unloads, so later clicks and activations find the form no
  // longer waiting.
  outcome_ = outcome;
  FinishReport(outcome);
  ui_.Unload();
}

void MainForm::FinishReport(Outcome outcome) {
  report_.ended = RunReport::Clock::now();
  switch (outcome) {
    case Outcome::kCompleted:
      report_.end = RunEnd::kSucceeded;
      break;
    case Outcome::kWaiting:
    case Outcome::kFailed:
      // What divides a failure from a refusal is whether the stages had started: a missing
      // Kalimo.ini closes the form as failed, but its report says refused.
      report_.end = stages_started_ ? RunEnd::kFailed : RunEnd::kRefused;
      break;
    case Outcome::kCancelled:
      report_.end = RunEnd::kCancelled;
      break;
  }
  if (report_.end == RunEnd::kFailed || report_.end == RunEnd::kRefused) {
    report_.reason = reason_ui_.Reason().value_or("");
    // A refusal text already set is kept; the reason fills in only when there is none.
    if (report_.end == RunEnd::kRefused && report_.refusal.empty()) {
      report_.refusal = report_.reason;
    }
  }
  // The release is read again only if NoteReleaseBefore was called, so a run that ended earlier
  // does not open the catalogue here.
  if (catalogue_held_) report_.catalogue_release_after = CatalogueRelease(report_.catalogue_path);
  // The history comes before the report file, because the returns below would skip it when no file
  // was asked for or the file is not accepted.
  KeepInHistory();
  if (!options_.report_file) return;
  if (!MayHoldReport(*options_.report_file)) {
    report_problem_ = ReportNotWrittenText(*options_.report_file, NotAReportReason());
    return;
  }
  try {
    WriteFileWhole(*options_.report_file, ReportJson(report_));
  } catch (const std::system_error& error) {
    // A failed write is kept as text and does not change the outcome; the file system's reason
    // goes into it.
    report_problem_ = ReportNotWrittenText(*options_.report_file, ErrnoText(error.code()));
  }
}

void MainForm::NoteReleaseBefore(const std::string& catalogue_path) {
  // Set even when the release cannot be read, so the one after the run is still looked for.
  catalogue_held_ = true;
  report_.catalogue_release_before = CatalogueRelease(catalogue_path);
}

std::optional<std::int32_t> MainForm::CatalogueRelease(const std::string& catalogue_path) const {
  // A missing file gives no release, and the database is not opened for it.
  if (!VisibleFileExists(catalogue_path)) return std::nullopt;
  try {
    return LastUpdateOf(catalogue_path, options_.settings.database_password);
  } catch (const EngineError&) {
    // A catalogue that does not open has no release to tell; its checks say why.
    return std::nullopt;
  }
}

void MainForm::KeepInHistory() {
  if (!options_.history_folder) return;
  try {
    KeepReport(*options_.history_folder, report_);
  } catch (const std::system_error& error) {
    // As with the report file, the problem is only noted, and the close goes on.
    history_problem_ = ReportNotKeptText(*options_.history_folder, ErrnoText(error.code()));
  }
}

}  // namespace kalimo
