/*
 * Takes the catalogue, or a temporary copy of it in a trial, through the schema upgrade and then
 * the data update, after a chain of checks that can each end the run. Control goes down from Run
 * through RunHeld to RunStages, and a check that returns false has already closed the window, so
 * its caller just returns. The lock and the hold are locals of the outer methods and so outlast
 * the stages called from there. Results gather in the borrowed window's report, which is filled
 * before the window is closed.
 */
#include "app/UpdateRun.h"

#include <system_error>

#include "app/TrialUi.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "dataupdate/DataUpdate.h"
#include "host/ErrnoText.h"
#include "host/InstallationPaths.h"
#include "safeguard/Backup.h"
#include "safeguard/CatalogueClaim.h"
#include "safeguard/DryRunCopy.h"
#include "safeguard/RunLock.h"
#include "safeguard/SchemaChanges.h"
#include "safeguard/UpdateRoom.h"

namespace kalimo {

namespace {
// The account's section of the rows the schema upgrade adds.
constexpr const char* kSchemaSection = "Mise à jour de la structure";
}  // namespace

void UpdateRun::Run() {
  if (window_.RefuseWhileHostRuns()) return;
  ShowWaiting();
  const MainFormOptions& options = window_.options;
  const InputFiles files{CatalogueDatabasePath(window_.ini_file_path), options.release_path,
                         window_.ini_file_path, options.release_advice};
  // Set before the first check that uses the files, so that a refused run still names its
  // catalogue.
  window_.report.catalogue_path = files.catalogue_path;
  // The engine's temporary files go to the disk whose room is checked, not to $TMPDIR.
  Engine::PutTemporaryFilesBeside(files.catalogue_path);
  // Held until the run returns, after both stages have closed their databases.
  const RunLock lock(files.catalogue_path);
  if (window_.RefuseWhenBusy(lock, files.catalogue_path)) return;
  // Has to come before the stages, which change the catalogue.
  window_.note_release_before(files.catalogue_path);
  RunHeld(files);
}

void UpdateRun::ShowWaiting() {
  window_.ui.SetPointer(Pointer::kHourglass);
  // A trial tells that it is one: it installs nothing.
  window_.ui.SetLabel(Label::kWait, window_.options.dry_run
                                        ? "Veuillez patienter\r\nEssai sur une copie de la base"
                                        : "Veuillez patienter\r\nInstallation en cours");
  window_.ui.RepaintWindow();
}

void UpdateRun::RunHeld(const InputFiles& files) {
  const bool dry_run = window_.options.dry_run;
  // Held until the run returns: no other program writes the catalogue between its commits.
  std::optional<CatalogueHold> hold;
  // A trial changes only its own copy and so takes no hold. In an update the claim comes before
  // the checks and the backup, so that what they read is still what the stages change. The
  // optional is declared outside this block because a hold local to it would end before the stages
  // start.
  if (!dry_run) {
    if (std::optional<std::string> refusal = ClaimCatalogue(
            hold, files.catalogue_path, window_.options.settings.database_password)) {
      window_.Refuse(*refusal);
      return;
    }
  }
  if (!PassInputChecks(files)) return;
  if (dry_run) {
    RunDryRun(files.catalogue_path);
    return;
  }
  if (!MakeBackup(files.catalogue_path)) return;
  // Measured after the backup, so that the room a copy has taken on the same disk is already
  // counted.
  if (const std::optional<std::string> refusal =
          UpdateRoomRefusal(files.catalogue_path, files.release_path)) {
    window_.Refuse(*refusal);
    return;
  }
  RunStages(files.catalogue_path, window_.ui);
}

bool UpdateRun::PassInputChecks(const InputFiles& files) {
  const InputCheck check =
      CheckInputs(window_.ui, files, window_.options.settings.database_password,
                  window_.options.dry_run ? InputUse::kTrial : InputUse::kUpdate);
  // Stored before the switch, so that the report has the reason whichever way the run ends. A
  // verdict that a stage would fail ends with that stage's own failure box, although the stage has
  // not begun; a plain refusal shows no box here and only closes the window.
  window_.report.refusal = check.refusal;
  switch (check.verdict) {
    case InputVerdict::kSound:
      return true;
    case InputVerdict::kSchemaUpgradeWouldFail:
      FailStage(Stage::kSchemaUpgrade);
      return false;
    case InputVerdict::kDataUpdateWouldFail:
      FailStage(Stage::kDataUpdate);
      return false;
    case InputVerdict::kRefused:
      window_.close(Outcome::kFailed);
      return false;
  }
  return false;  // not reached: the switch names every value
}

bool UpdateRun::MakeBackup(const std::string& catalogue_path) {
  if (!window_.options.settings.backup) return true;
  const std::optional<int> copies_kept = CopiesKeptSetting();
  BackupOutcome backup =
      BackupCatalogue(window_.ui, catalogue_path, window_.options.settings.database_password,
                      window_.int_version, copies_kept);
  // Recorded before the result is tested: the report lists the deleted copies even when the backup
  // itself failed.
  window_.report.copies_deleted = std::move(backup.deleted);
  if (backup.made) return true;
  window_.report.refusal = std::move(backup.failure);
  window_.close(Outcome::kFailed);
  return false;
}

// Called only when a backup is asked for, so a value that was not understood goes unmentioned when
// backups are off. It does not stop the run: the text goes to the report and a box, and the backup
// is made with no number given.
std::optional<int> UpdateRun::CopiesKeptSetting() {
  const ToolSettings& settings = window_.options.settings;
  if (!settings.backup_copies_not_understood) return settings.backup_copies;
  const std::string text = BackupCopiesNotUnderstoodText(*settings.backup_copies_not_understood);
  window_.report.settings_not_understood.push_back(text);
  window_.ui.ShowInformation(text, kTitleDone);
  return std::nullopt;
}

void UpdateRun::RunDryRun(const std::string& catalogue_path) {
  const std::string folder = DryRunCopy::TemporaryFolder();
  // Declared outside the try so that the copy lives until both stages have returned; still empty
  // after the try, it means that the copy failed. Either kind of exception leaves its reason in
  // words and whether the disk was full, which picks the last sentence of the box.
  std::optional<DryRunCopy> copy;
  std::string reason;
  bool full = false;
  try {
    copy.emplace(catalogue_path, window_.options.settings.database_password);
  } catch (const EngineError& error) {
    reason = "Erreur No " + FormatNumber(error.Number()) + "   " + error.Description();
    full = error.Number() == errors::kDiskFull;
  } catch (const std::system_error& error) {
    reason = ErrnoText(error.code());
    full = error.code() == std::errc::no_space_on_device;
  }
  if (!copy) {
    window_.ui.Beep();
    window_.ui.ShowMessage("Impossible de faire la copie temporaire de " + catalogue_path +
                           " pour l'essai dans le dossier temporaire " + folder + ".\n" + reason +
                           "\n" +
                           (full ? TemporaryFolderFullText(folder)
                                 : std::string("La base de données n'a pas été modifiée.")));
    window_.close(Outcome::kFailed);
    return;
  }
  // Replaces the place set in Run, which was beside the real catalogue.
  Engine::PutTemporaryFilesBeside(copy->Path());
  // Only the stages speak through this wrapper; the failure box above adds the folder's text
  // itself.
  TrialUi trial_ui(window_.ui, folder);
  RunStages(copy->Path(), trial_ui);
}

void UpdateRun::RunStages(const std::string& catalogue_path, Ui& stage_ui) {
  const std::string& password = window_.options.settings.database_password;
  window_.stages_started = true;
  // Kalimo.ini named the catalogue, not the trial's copy.
  const std::string named_by = window_.options.dry_run ? std::string() : window_.ini_file_path;
  const SchemaOutline before = ReadSchemaOutline(catalogue_path, password);
  SchemaRowsAdded schema_rows;
  const bool upgraded =
      RunSchemaUpgrade(stage_ui, catalogue_path, password, named_by, &schema_rows);
  // Rows and structure changes are recorded before the result is tested, so that a failed upgrade
  // still shows what it did. The second outline is read from the same file as the first, and their
  // difference gives the list.
  CountSchemaRows(schema_rows);
  window_.schema_changes =
      DescribeSchemaChanges(before, ReadSchemaOutline(catalogue_path, password));
  if (!upgraded) {
    FailStage(Stage::kSchemaUpgrade);
    return;
  }
  bool completed = false;
  try {
    DataUpdateContext context{stage_ui, catalogue_path, window_.options.release_path, password,
                              window_.int_version};
    context.ini_file_path = named_by;
    // The data update counts straight into the window's report, so what it had counted before an
    // exception stays there.
    context.account = &window_.report.account;
    completed = RunDataUpdate(context);
  } catch (const EngineError& error) {
    window_.EndOnError(stage_ui, error);
    return;
  }
  // A stage that stops by returning false gets the stage's failure box, whereas an engine error
  // has gone to EndOnError above.
  if (!completed) {
    FailStage(Stage::kDataUpdate);
    return;
  }
  Complete();
}

void UpdateRun::CountSchemaRows(const SchemaRowsAdded& rows) {
  // Zero rows leave the account untouched.
  if (rows.remedy_groups == 0) return;
  window_.report.account.Counts(kSchemaSection, tables::kGroupeDeRemedes).added +=
      rows.remedy_groups;
}

void UpdateRun::Complete() {
  // The pointer and the window's place on top are given back before the box, which waits for the
  // person.
  window_.ui.SetPointer(Pointer::kDefault);
  window_.change_z_order(ZOrder::kNotTopmost);
  window_.ui.ShowInformation(window_.options.dry_run
                                 ? "Essai terminé : la base de données n'a pas été modifiée."
                                 : "Installation terminée",
                             kTitleDone);
  window_.close(Outcome::kCompleted);
}

// Also reached from PassInputChecks before any stage has run. The window is closed last, once the
// box has been shown.
void UpdateRun::FailStage(Stage stage) {
  if (window_.options.dry_run) {
    window_.change_z_order(ZOrder::kNotTopmost);
    window_.ui.ShowMessage(std::string("L'essai s'est arrêté pendant ") +
                               (stage == Stage::kSchemaUpgrade
                                    ? "la mise à jour de la structure de la copie"
                                    : "le chargement des nouvelles données sur la copie") +
                               " ; la base de données n'a pas été modifiée.",
                           kTitleTrial);
  } else if (stage == Stage::kSchemaUpgrade) {
    window_.ui.ShowMessage(
        "Impossible de terminer l'installation (MAJ_BD), chargement des nouvelles données",
        kTitleInstallation);
  } else {
    window_.change_z_order(ZOrder::kNotTopmost);
    window_.ui.ShowMessage(
        "Impossible de terminer l'installation (MAJ_DATA), chargement des nouvelles données",
        kTitleInstallation);
  }
  window_.close(Outcome::kFailed);
}

}  // namespace kalimo
