#include "app/MainForm.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "app/ExitStatus.h"
#include "app/ReportFile.h"
#include "app/RoundHalfEven.h"
#include "app/RunHistory.h"
#include "app/TrialUi.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "dataupdate/DataUpdate.h"
#include "host/ErrnoText.h"
#include "host/ExeVersion.h"
#include "host/HostError.h"
#include "host/IniFile.h"
#include "host/InstallationPaths.h"
#include "host/Processes.h"
#include "host/SpecialFolders.h"
#include "safeguard/Backup.h"
#include "safeguard/CatalogueClaim.h"
#include "safeguard/CatalogueStanding.h"
#include "safeguard/DiskRoom.h"
#include "safeguard/DryRunCopy.h"
#include "safeguard/InputChecks.h"
#include "safeguard/Restore.h"
#include "safeguard/RunLock.h"
#include "safeguard/UpdateRoom.h"
#include "safeguard/SchemaChanges.h"
#include "schema/SchemaUpgrade.h"
#include "ui/DisplayText.h"

namespace kalimo {

namespace {

constexpr const char* kTitleInstallation = "KalimoWare, complément d'installation";
// A trial's boxes speak of the trial, never of an installation.
constexpr const char* kTitleTrial = "KalimoWare, essai de la mise à jour";
constexpr const char* kTitleVersion = "Kalimoware, mise à jour impossible";
constexpr const char* kTitleRunning = "KALIMOWARE doit être fermé";
constexpr const char* kTitleDone = "KalimoWare, mise à jour";
// The account's section of the rows the schema upgrade adds.
constexpr const char* kSchemaSection = "Mise à jour de la structure";
constexpr const char* kHostExecutable = "Kalimo.exe";
// Major version 3, minor 0, less one: the last refused version word.
constexpr std::int32_t kLastRefusedVersion = 0x2FFFF;

// Why the catalogue's disk cannot take the restore of `copy`; nothing when it can.
std::optional<std::string> RoomShortfall(const BackupCopy& copy, const std::string& catalogue_path) {
  std::error_code error;
  const std::uintmax_t needed =
      RestoreRoomNeeded(std::filesystem::file_size(catalogue_path, error), copy.size);
  const std::optional<std::uintmax_t> available = AvailableBytes(CatalogueFolder(catalogue_path));
  if (!available || *available >= needed) return std::nullopt;
  return "Il n'y a pas assez de place sur le disque : il faut " +
         std::to_string((needed + 1023) / 1024) + " Ko, il reste " +
         std::to_string((*available + 1023) / 1024) + " Ko.";
}

}  // namespace

int ExitStatus(Outcome outcome, bool report_written) {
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
  if (running_ || outcome_ != Outcome::kWaiting) return;
  report_.started = RunReport::Clock::now();
  RunStartUpChecks();
}

void MainForm::RunStartUpChecks() {
  ChangeZOrder(ZOrder::kTopmost);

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
  if (!host_directory_.empty() && host_directory_.back() == '/') host_directory_.pop_back();

  const std::string executable = host_directory_ + "/" + kHostExecutable;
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
  return {};
}

void MainForm::BoutonOK_Click() {
  if (running_ || outcome_ != Outcome::kWaiting) return;
  running_ = true;
  report_.started = RunReport::Clock::now();
  try {
    RunStages();
  } catch (const std::bad_alloc&) {
    // Whatever stage ran out of memory, the person sees error 7 and the report is written.
    if (outcome_ == Outcome::kWaiting) EndOnError(ui_, EngineError(errors::kOutOfMemory));
  }
  running_ = false;
}

void MainForm::RunStages() {
  if (RefuseWhileHostRuns()) return;

  ui_.SetPointer(Pointer::kHourglass);
  // A trial tells that it is one: it installs nothing.
  ui_.SetLabel(Label::kWait, options_.dry_run ? "Veuillez patienter\r\nEssai sur une copie de la base"
                                              : "Veuillez patienter\r\nInstallation en cours");
  ui_.RepaintWindow();

  const InputFiles files{CatalogueDatabasePath(ini_file_path_), options_.release_path,
                         ini_file_path_, options_.release_advice};
  report_.catalogue_path = files.catalogue_path;
  // The engine's temporary files go to the disk whose room is checked, not to $TMPDIR.
  Engine::PutTemporaryFilesBeside(files.catalogue_path);
  // Held until the run returns, after both stages have closed their databases.
  const RunLock lock(files.catalogue_path);
  if (RefuseWhenBusy(lock, files.catalogue_path)) return;
  NoteReleaseBefore(files.catalogue_path);
  const std::string& password = options_.settings.database_password;
  // Held until the run returns: no other program writes the catalogue between its commits.
  std::optional<CatalogueHold> hold;
  if (!options_.dry_run) {
    if (std::optional<std::string> refusal = ClaimCatalogue(hold, files.catalogue_path, password)) {
      ui_.Beep();
      ui_.ShowMessage(*refusal);
      report_.refusal = *refusal;
      Close(Outcome::kFailed);
      return;
    }
  }
  const InputCheck check = CheckInputs(ui_, files, password,
                                       options_.dry_run ? InputUse::kTrial : InputUse::kUpdate);
  report_.refusal = check.refusal;
  switch (check.verdict) {
    case InputVerdict::kSound:
      break;
    case InputVerdict::kSchemaUpgradeWouldFail:
      FailStage(Stage::kSchemaUpgrade);
      return;
    case InputVerdict::kDataUpdateWouldFail:
      FailStage(Stage::kDataUpdate);
      return;
    case InputVerdict::kRefused:
      Close(Outcome::kFailed);
      return;
  }

  if (options_.dry_run) {
    RunDryRun(files.catalogue_path);
    return;
  }
  if (options_.settings.backup) {
    const std::optional<int> copies_kept = CopiesKeptSetting();
    BackupOutcome backup =
        BackupCatalogue(ui_, files.catalogue_path, password, int_version_, copies_kept);
    report_.copies_deleted = std::move(backup.deleted);
    if (!backup.made) {
      report_.refusal = std::move(backup.failure);
      Close(Outcome::kFailed);
      return;
    }
  }
  if (const std::optional<std::string> refusal =
          UpdateRoomRefusal(files.catalogue_path, files.release_path)) {
    ui_.Beep();
    ui_.ShowMessage(*refusal);
    report_.refusal = *refusal;
    Close(Outcome::kFailed);
    return;
  }
  RunUpdateStages(files.catalogue_path);
}

void MainForm::RunDryRun(const std::string& catalogue_path) {
  const std::string folder = DryRunCopy::TemporaryFolder();
  std::optional<DryRunCopy> copy;
  std::string reason;
  bool full = false;
  try {
    copy.emplace(catalogue_path, options_.settings.database_password);
  } catch (const EngineError& error) {
    reason = "Erreur No " + FormatNumber(error.Number()) + "   " + error.Description();
    full = error.Number() == errors::kDiskFull;
  } catch (const std::system_error& error) {
    reason = ErrnoText(error.code());
    full = error.code() == std::errc::no_space_on_device;
  }
  if (!copy) {
    ui_.Beep();
    ui_.ShowMessage("Impossible de faire la copie temporaire de " + catalogue_path +
                    " pour l'essai dans le dossier temporaire " + folder + ".\n" + reason + "\n" +
                    (full ? TemporaryFolderFullText(folder)
                          : std::string("La base de données n'a pas été modifiée.")));
    Close(Outcome::kFailed);
    return;
  }
  Engine::PutTemporaryFilesBeside(copy->Path());
  TrialUi trial_ui(ui_, folder);
  RunUpdateStages(copy->Path(), trial_ui);
}

void MainForm::RunUpdateStages(const std::string& catalogue_path) {
  RunUpdateStages(catalogue_path, ui_);
}

void MainForm::RunUpdateStages(const std::string& catalogue_path, Ui& stage_ui) {
  const std::string& password = options_.settings.database_password;
  stages_started_ = true;
  // Kalimo.ini named the catalogue, not the trial's copy.
  const std::string named_by = options_.dry_run ? std::string() : ini_file_path_;
  const SchemaOutline before = ReadSchemaOutline(catalogue_path, password);
  SchemaRowsAdded schema_rows;
  const bool upgraded =
      RunSchemaUpgrade(stage_ui, catalogue_path, password, named_by, &schema_rows);
  CountSchemaRows(schema_rows);
  schema_changes_ = DescribeSchemaChanges(before, ReadSchemaOutline(catalogue_path, password));
  if (!upgraded) {
    FailStage(Stage::kSchemaUpgrade);
    return;
  }

  bool completed = false;
  try {
    DataUpdateContext context{stage_ui, catalogue_path, options_.release_path, password,
                              int_version_};
    context.ini_file_path = named_by;
    context.account = &report_.account;
    completed = RunDataUpdate(context);
  } catch (const EngineError& error) {
    EndOnError(stage_ui, error);
    return;
  }
  if (!completed) {
    FailStage(Stage::kDataUpdate);
    return;
  }

  ui_.SetPointer(Pointer::kDefault);
  ChangeZOrder(ZOrder::kNotTopmost);
  if (options_.dry_run) {
    ui_.ShowInformation("Essai terminé : la base de données n'a pas été modifiée.", kTitleDone);
  } else {
    ui_.ShowInformation("Installation terminée", kTitleDone);
  }
  Close(Outcome::kCompleted);
}

void MainForm::CountSchemaRows(const SchemaRowsAdded& rows) {
  if (rows.remedy_groups == 0) return;
  report_.account.Counts(kSchemaSection, tables::kGroupeDeRemedes).added += rows.remedy_groups;
}

void MainForm::EndOnError(Ui& ui, const EngineError& error) {
  report_.error_number = error.Number();
  report_.error_description = error.Description();
  // An error of an unguarded step ends the tool after its own box, without
  // the stage failure message.
  ui.ShowMessage("Erreur No " + FormatNumber(error.Number()) + "   " + error.Description());
  Close(Outcome::kFailed);
}

const char* MainForm::InstallationTitle() const {
  return options_.dry_run ? kTitleTrial : kTitleInstallation;
}

void MainForm::FailStage(Stage stage) {
  if (options_.dry_run) {
    ChangeZOrder(ZOrder::kNotTopmost);
    ui_.ShowMessage(std::string("L'essai s'est arrêté pendant ") +
                        (stage == Stage::kSchemaUpgrade
                             ? "la mise à jour de la structure de la copie"
                             : "le chargement des nouvelles données sur la copie") +
                        " ; la base de données n'a pas été modifiée.",
                    kTitleTrial);
    Close(Outcome::kFailed);
    return;
  }
  if (stage == Stage::kSchemaUpgrade) {
    ui_.ShowMessage(
        "Impossible de terminer l'installation (MAJ_BD), chargement des nouvelles données",
        kTitleInstallation);
  } else {
    ChangeZOrder(ZOrder::kNotTopmost);
    ui_.ShowMessage(
        "Impossible de terminer l'installation (MAJ_DATA), chargement des nouvelles données",
        kTitleInstallation);
  }
  Close(Outcome::kFailed);
}

bool MainForm::RefuseWhileHostRuns() {
  if (options_.env->CountRunningProcesses(kHostExecutable) == 0) return false;
  ui_.ShowMessage(
      "KALIMOWARE est actuellement en cours d'exécution.\r\n"
      "Vous devez fermer KALIMOWARE et relancer la mise à jour",
      kTitleRunning, MessageIcon::kWarning);
  Close(Outcome::kFailed);
  return true;
}

bool MainForm::RefuseWhenBusy(const RunLock& lock, const std::string& catalogue_path) {
  if (!lock.Busy()) return false;
  ui_.Beep();
  ui_.ShowMessage(RunLockBusyText(catalogue_path));
  Close(Outcome::kFailed);
  return true;
}

void MainForm::RestoreBackup(const CopyChoice& choose) {
  if (running_ || outcome_ != Outcome::kWaiting) return;
  running_ = true;
  report_.task = RunTask::kRestore;
  report_.started = RunReport::Clock::now();
  const std::string catalogue_path = CatalogueDatabasePath(ini_file_path_);
  report_.catalogue_path = catalogue_path;
  RestoreCopy(catalogue_path, choose);
  running_ = false;
}

void MainForm::FailRestore(const std::string& text) {
  ui_.SetPointer(Pointer::kDefault);
  ui_.Beep();
  ui_.ShowMessage(text, kRestoreTitle);
  Close(Outcome::kFailed);
}

void MainForm::RestoreCopy(const std::string& catalogue_path, const CopyChoice& choose) {
  if (catalogue_path.empty()) {
    FailRestore(MissingCatalogueText(ini_file_path_, catalogue_path));
    return;
  }
  if (!VisibleFileExists(catalogue_path)) {
    const std::vector<BackupCopy> copies = ListBackupCopies(catalogue_path);
    std::string text = "La base de données " + catalogue_path +
                       " est introuvable : une copie n'est remise en place qu'à la place de la "
                       "base de données elle-même.\nVérifiez la clé DataBase de " +
                       ini_file_path_ + ".";
    if (!copies.empty()) {
      text += "\nSi la base de données a été perdue, copiez " +
              copies[DefaultCopyChoice(copies)].path + " sous le nom " + catalogue_path + ".";
    }
    FailRestore(text);
    return;
  }
  // Held until the restore returns, after the catalogue's connection has closed.
  const RunLock lock(catalogue_path);
  if (RefuseWhenBusy(lock, catalogue_path)) return;
  NoteReleaseBefore(catalogue_path);
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue_path);
  if (copies.empty()) {
    FailRestore("Aucune copie de sauvegarde de " + catalogue_path +
                " n'a été trouvée.\nLes copies sont faites à côté de la base de données, chacune "
                "avec sa fiche (.info) ; un fichier sans fiche n'est pas remis en place.");
    return;
  }
  const std::optional<std::size_t> choice = choose(copies, DefaultCopyChoice(copies));
  if (!choice) {
    Close(Outcome::kCancelled);
    return;
  }
  if (*choice >= copies.size()) {
    FailRestore("Il n'y a pas de copie N° " + std::to_string(*choice + 1) + " : il y en a " +
                std::to_string(copies.size()) + ".");
    return;
  }
  // After the answer: a host started while the question waited is seen.
  if (RefuseWhileHostRuns()) return;
  const BackupCopy& copy = copies[*choice];
  if (const std::optional<std::string> shortfall = RoomShortfall(copy, catalogue_path)) {
    FailRestore("Impossible de remettre en place la copie " + copy.path + " sur " +
                catalogue_path + ".\n" + *shortfall +
                "\nLa base de données est restée telle qu'elle était.");
    return;
  }
  std::optional<Database> source;
  try {
    source.emplace(OpenCopyToPutBack(copy, catalogue_path, options_.release_path,
                                     options_.settings.database_password));
  } catch (const CopyRefused& refusal) {
    FailRestore("La copie " + copy.path + " n'est pas remise en place : " + refusal.what() +
                "\nLa base de données n'a pas été modifiée.");
    return;
  }
  if (!PutBack(copy, *source, catalogue_path)) return;
  ui_.SetPointer(Pointer::kDefault);
  ui_.ShowInformation("La copie du " + CopyDateText(copy.made) + " a été remise en place : " +
                          catalogue_path + ".",
                      kRestoreTitle);
  Close(Outcome::kCompleted);
}

bool MainForm::PutBack(const BackupCopy& copy, Database& source, const std::string& catalogue_path) {
  const std::string cannot =
      "Impossible de remettre en place la copie " + copy.path + " sur " + catalogue_path + ".\n";
  const std::string unchanged = "\nLa base de données est restée telle qu'elle était.";

  ui_.SetPointer(Pointer::kHourglass);
  ui_.SetLabel(Label::kStatus1, "Remise en place de la copie de sauvegarde");
  ui_.SetLabel(Label::kStatus2, "");
  ui_.RepaintLabel(Label::kStatus1);
  int shown_percent = -1;
  bool host_started = false;
  auto go_on = [&](int copied, int total) {
    const int percent = total > 0 ? static_cast<int>(100LL * copied / total) : 100;
    if (percent != shown_percent) {
      shown_percent = percent;
      ui_.SetLabel(Label::kStatus2, std::to_string(percent) + " %");
      ui_.RepaintLabel(Label::kStatus2);
    }
    host_started = options_.env->CountRunningProcesses(kHostExecutable) > 0;
    return !host_started;
  };
  bool done = false;
  try {
    done = PutBackCopy(source, catalogue_path, options_.settings.database_password, go_on);
  } catch (const EngineError& failure) {
    report_.error_number = failure.Number();
    report_.error_description = failure.Description();
    std::string reason;
    if (failure.Number() == errors::kDatabaseLocked) {
      reason = "Elle est utilisée par un autre programme : fermez-le, puis relancez la remise en "
               "place.";
    } else if (failure.Number() == errors::kDiskFull) {
      reason = "Le disque est plein.";
    } else {
      reason = "Erreur No " + FormatNumber(failure.Number()) + "   " + failure.Description();
    }
    FailRestore(cannot + reason + unchanged);
    return false;
  }
  ui_.SetLabel(Label::kStatus1, "");
  ui_.SetLabel(Label::kStatus2, "");
  ui_.RepaintLabel(Label::kStatus1);
  if (!done) {
    FailRestore("KALIMOWARE a été lancé pendant la remise en place : elle a été arrêtée." +
                unchanged + "\nFermez KALIMOWARE et relancez la remise en place.");
    return false;
  }
  return true;
}

std::optional<int> MainForm::CopiesKeptSetting() {
  const std::optional<std::string>& value = options_.settings.backup_copies_not_understood;
  if (!value) return options_.settings.backup_copies;
  const std::string text = BackupCopiesNotUnderstoodText(*value);
  report_.settings_not_understood.push_back(text);
  ui_.ShowInformation(text, kTitleDone);
  return std::nullopt;
}

std::optional<std::string> MainForm::CopyAfterFailure() const {
  if (report_.task != RunTask::kUpdate || report_.end != RunEnd::kFailed ||
      outcome_ != Outcome::kFailed || report_.catalogue_path.empty()) {
    return std::nullopt;
  }
  const std::vector<BackupCopy> copies = ListBackupCopies(report_.catalogue_path);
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
      report_.end = stages_started_ ? RunEnd::kFailed : RunEnd::kRefused;
      break;
    case Outcome::kCancelled:
      report_.end = RunEnd::kCancelled;
      break;
  }
  if (report_.end == RunEnd::kFailed || report_.end == RunEnd::kRefused) {
    report_.reason = reason_ui_.Reason().value_or("");
    if (report_.end == RunEnd::kRefused && report_.refusal.empty()) {
      report_.refusal = report_.reason;
    }
  }
  if (catalogue_held_) report_.catalogue_release_after = CatalogueRelease(report_.catalogue_path);
  KeepInHistory();
  if (!options_.report_file) return;
  if (!MayHoldReport(*options_.report_file)) {
    report_problem_ = ReportNotWrittenText(*options_.report_file, NotAReportReason());
    return;
  }
  try {
    WriteFileWhole(*options_.report_file, ReportJson(report_));
  } catch (const std::system_error& error) {
    report_problem_ = ReportNotWrittenText(*options_.report_file, ErrnoText(error.code()));
  }
}

void MainForm::NoteReleaseBefore(const std::string& catalogue_path) {
  catalogue_held_ = true;
  report_.catalogue_release_before = CatalogueRelease(catalogue_path);
}

std::optional<std::int32_t> MainForm::CatalogueRelease(const std::string& catalogue_path) const {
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
    history_problem_ = ReportNotKeptText(*options_.history_folder, ErrnoText(error.code()));
  }
}

}  // namespace kalimo
