/*
 * Puts a backup copy back over the catalogue, from the checks to the closing of the window. Run
 * makes sure the catalogue exists, takes the run lock and hands over to RunHeld, which lists the
 * copies, asks for one and looks for a running host. PutBackChosen then checks the disk room,
 * opens the copy and lets PutBack write it, with ShowProgress called along the way. Failures met
 * here end in Fail, which shows the message and closes the window as failed, so a caller that gets
 * false only has to return.
 */
#include "app/RestoreRun.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "host/InstallationPaths.h"
#include "host/SpecialFolders.h"
#include "safeguard/DiskRoom.h"
#include "safeguard/Restore.h"
#include "safeguard/RunLock.h"

namespace kalimo {

namespace {

// Starts with a line break because it is appended straight after a finished sentence.
constexpr const char* kUnchanged = "\nLa base de données est restée telle qu'elle était.";

// Why the catalogue's disk cannot take the restore of `copy`; nothing when it can.
std::optional<std::string> RoomShortfall(const BackupCopy& copy, const std::string& catalogue_path) {
  std::error_code error;
  const std::uintmax_t needed =
      RestoreRoomNeeded(std::filesystem::file_size(catalogue_path, error), copy.size);
  const std::optional<std::uintmax_t> available = AvailableBytes(CatalogueFolder(catalogue_path));
  // Free space that cannot be measured does not stop the restore; a disk that does fill up is then
  // reported through PutBackFailureText.
  if (!available || *available >= needed) return std::nullopt;
  return NoRoomText(needed, *available);
}

// Why the copy could not be written over the catalogue, in the person's words.
std::string PutBackFailureText(const EngineError& failure) {
  if (failure.Number() == errors::kDatabaseLocked) {
    return "Elle est utilisée par un autre programme : fermez-le, puis relancez la remise en "
           "place.";
  }
  if (failure.Number() == errors::kDiskFull) return "Le disque est plein.";
  return "Erreur No " + FormatNumber(failure.Number()) + "   " + failure.Description();
}

}  // namespace

void RestoreRun::Run(const std::string& catalogue_path, const MainForm::CopyChoice& choose) {
  if (!CatalogueThere(catalogue_path)) return;
  // Held until the restore returns, after the catalogue's connection has closed.
  const RunLock lock(catalogue_path);
  if (window_.RefuseWhenBusy(lock, catalogue_path)) return;
  // Noted only once the lock is held and before any write, so the report has the release that
  // stood there before the restore.
  window_.note_release_before(catalogue_path);
  RunHeld(catalogue_path, choose);
}

bool RestoreRun::CatalogueThere(const std::string& catalogue_path) {
  if (catalogue_path.empty()) {
    Fail(MissingCatalogueText(window_.ini_file_path, catalogue_path));
    return false;
  }
  if (VisibleFileExists(catalogue_path)) return true;
  // The copies are listed even though the catalogue is gone, so that the message can name the one
  // to copy by hand. Nothing is recreated here.
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue_path);
  std::string text = "La base de données " + catalogue_path +
                     " est introuvable : une copie n'est remise en place qu'à la place de la "
                     "base de données elle-même.\nVérifiez la clé DataBase de " +
                     window_.ini_file_path + ".";
  // DefaultCopyChoice gives an index into the list, so it is used only when the list has an entry.
  if (!copies.empty()) {
    text += "\nSi la base de données a été perdue, copiez " +
            copies[DefaultCopyChoice(copies)].path + " sous le nom " + catalogue_path + ".";
  }
  Fail(text);
  return false;
}

void RestoreRun::RunHeld(const std::string& catalogue_path, const MainForm::CopyChoice& choose) {
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue_path);
  if (copies.empty()) {
    Fail("Aucune copie de sauvegarde de " + catalogue_path +
         " n'a été trouvée.\nLes copies sont faites à côté de la base de données, chacune "
         "avec sa fiche (.info) ; un fichier sans fiche n'est pas remis en place.");
    return;
  }
  const std::optional<std::size_t> choice = choose(copies, DefaultCopyChoice(copies));
  // No choice is a cancellation, not a failure: the window closes without a beep or a message.
  if (!choice) {
    window_.close(Outcome::kCancelled);
    return;
  }
  // The index comes from the front-end and is checked before it is used. The message counts from
  // 1: with 3 copies, index 3 is refused as N° 4.
  if (*choice >= copies.size()) {
    Fail("Il n'y a pas de copie N° " + std::to_string(*choice + 1) + " : il y en a " +
         std::to_string(copies.size()) + ".");
    return;
  }
  // After the answer: a host started while the question waited is seen.
  if (window_.RefuseWhileHostRuns()) return;
  PutBackChosen(copies[*choice], catalogue_path);
}

void RestoreRun::PutBackChosen(const BackupCopy& copy, const std::string& catalogue_path) {
  if (const std::optional<std::string> shortfall = RoomShortfall(copy, catalogue_path)) {
    Fail("Impossible de remettre en place la copie " + copy.path + " sur " + catalogue_path +
         ".\n" + *shortfall + kUnchanged);
    return;
  }
  // Declared outside the try block so that the opened copy is still there for PutBack after it.
  std::optional<Database> source;
  try {
    source.emplace(OpenCopyToPutBack(copy, catalogue_path, window_.options.release_path,
                                     window_.options.settings.database_password));
  } catch (const CopyRefused& refusal) {
    Fail("La copie " + copy.path + " n'est pas remise en place : " + refusal.what() +
         "\nLa base de données n'a pas été modifiée.");
    return;
  }
  if (!PutBack(copy, *source, catalogue_path)) return;
  window_.ui.SetPointer(Pointer::kDefault);
  window_.ui.ShowInformation("La copie du " + CopyDateText(copy.made) +
                                 " a été remise en place : " + catalogue_path + ".",
                             kRestoreTitle);
  window_.close(Outcome::kCompleted);
}

bool RestoreRun::PutBack(const BackupCopy& copy, Database& source,
                         const std::string& catalogue_path) {
  Ui& ui = window_.ui;
  ui.SetPointer(Pointer::kHourglass);
  ui.SetLabel(Label::kStatus1, "Remise en place de la copie de sauvegarde");
  ui.SetLabel(Label::kStatus2, "");
  ui.RepaintLabel(Label::kStatus1);
  bool done = false;
  try {
    done = PutBackCopy(source, catalogue_path, window_.options.settings.database_password,
                       [this](int copied, int total) { return ShowProgress(copied, total); });
  } catch (const EngineError& failure) {
    // The engine's number and description go into the report before Fail closes the window, since
    // the report is finished when the window is unloaded.
    window_.report.error_number = failure.Number();
    window_.report.error_description = failure.Description();
    Fail("Impossible de remettre en place la copie " + copy.path + " sur " + catalogue_path +
         ".\n" + PutBackFailureText(failure) + kUnchanged);
    return false;
  }
  ui.SetLabel(Label::kStatus1, "");
  ui.SetLabel(Label::kStatus2, "");
  ui.RepaintLabel(Label::kStatus1);
  // A false result without an exception means ShowProgress asked for the stop because the host was
  // running.
  if (!done) {
    Fail(std::string(
             "KALIMOWARE a été lancé pendant la remise en place : elle a été arrêtée.") +
         kUnchanged + "\nFermez KALIMOWARE et relancez la remise en place.");
    return false;
  }
  return true;
}

bool RestoreRun::ShowProgress(int copied, int total) {
  // The product is computed in 64 bits so that a large count cannot overflow before the division.
  // The result is rounded down: 1 of 3 gives 33. A total of zero shows 100 instead of dividing by
  // it.
  const int percent = total > 0 ? static_cast<int>(100LL * copied / total) : 100;
  // Repaints only when the whole percentage changes, however often the copy reports its progress.
  if (percent != shown_percent_) {
    shown_percent_ = percent;
    window_.ui.SetLabel(Label::kStatus2, std::to_string(percent) + " %");
    window_.ui.RepaintLabel(Label::kStatus2);
  }
  // Asked at every call, even when the label stays the same; false tells PutBackCopy to stop.
  return !window_.HostRuns();
}

void RestoreRun::Fail(const std::string& text) {
  // The hourglass set by PutBack is taken off before the box appears, and the window is closed
  // only after the message was shown.
  window_.ui.SetPointer(Pointer::kDefault);
  window_.ui.Beep();
  window_.ui.ShowMessage(text, kRestoreTitle);
  window_.close(Outcome::kFailed);
}

}  // namespace kalimo
