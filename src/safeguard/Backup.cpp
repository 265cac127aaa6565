#include "safeguard/Backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "host/ErrnoText.h"
#include "safeguard/CatalogueStanding.h"
#include "safeguard/CopyNames.h"
#include "safeguard/CopyRecord.h"
#include "safeguard/DiskRoom.h"
#include "safeguard/FileDescriptor.h"
#include "safeguard/Restore.h"
#include "safeguard/Rotation.h"
#include "ui/DisplayText.h"
#include "ui/Ui.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBackupCaption = "Copie de sauvegarde de la base de données";

// Header fields the online backup sets for the new file (the change
// counter, the schema cookie and the counter the version number is valid
// for); the copy takes the catalogue's own values.
constexpr std::array<std::pair<off_t, std::size_t>, 3> kHeaderCounters = {
    {{24, 4}, {40, 4}, {92, 4}}};
// The read and write versions: 1 is the rollback journal, 2 the write-ahead log.
constexpr off_t kJournalModeBytes = 18;

void SetHeader(const std::array<unsigned char, Database::kFileHeaderBytes>& catalogue_header,
               const std::string& copy_path) {
  FileDescriptor copy(open(copy_path.c_str(), O_WRONLY | O_CLOEXEC));
  if (copy.fd < 0) ThrowErrno(copy_path);
  for (const auto& [offset, size] : kHeaderCounters) {
    if (pwrite(copy.fd, catalogue_header.data() + offset, size, offset) != static_cast<ssize_t>(size)) {
      ThrowErrno(copy_path);
    }
  }
  const std::array<char, 2> rollback = {1, 1};
  if (pwrite(copy.fd, rollback.data(), rollback.size(), kJournalModeBytes) != 2) ThrowErrno(copy_path);
  if (fsync(copy.fd) != 0) ThrowErrno(copy_path);
}

// The system's cause as a sentence of its own: "Le disque est plein."
std::string SystemErrorText(const std::error_code& code) {
  std::string text = ErrnoText(code);
  // Every cause ErrnoText gives starts with an ASCII letter.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text + ".";
}


// Shows the failure and returns its text, which the run's report keeps.
std::string ShowCopyFailure(Ui& ui, const std::string& catalogue_path,
                            const std::string& copy_path, const std::string& reason) {
  const std::string text = "Impossible de faire la copie de sauvegarde de " + catalogue_path +
                           " dans " + copy_path + ".\n" + reason +
                           "\nLa base de données n'a pas été modifiée.";
  ui.Beep();
  ui.ShowMessage(text);
  return text;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The original takes the release's name unless a file of another kind holds
// it; the others are named by the moment, to the millisecond, and never by a
// name in use: chosen before the rotation frees any, a name is not taken again.
std::string NewCopyPath(const std::string& catalogue_path, int release, bool original) {
  if (original && !Exists(BackupPath(catalogue_path, release))) {
    return BackupPath(catalogue_path, release);
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  std::array<char, 32> moment{};
  std::strftime(moment.data(), moment.size(), "%Y%m%d-%H%M%S", &local);
  std::array<char, 8> fraction{};
  std::snprintf(fraction.data(), fraction.size(), "-%03d", static_cast<int>(milliseconds));
  const std::string base = catalogue_path + kDatedCopySuffix + moment.data() + fraction.data();
  std::string path = base;
  for (int n = 2; Exists(path); ++n) path = base + "-" + std::to_string(n);
  return path;
}

// The files of a copy written under its temporary name: the copy, its
// record, and the journal SQLite keeps while writing it.
void RemoveTemporaryCopy(const std::string& temporary_path) {
  std::error_code error;
  for (const std::string& suffix :
       {std::string(), std::string("-journal"), std::string(kRecordSuffix),
        std::string(kRecordSuffix) + kPartialSuffix}) {
    fs::remove(temporary_path + suffix, error);
  }
}

// Why the file system cannot hold the copy's name or its record's, the
// longer, in French; nothing when it can.
std::optional<std::string> CopyNameObstacle(const fs::path& folder,
                                            const std::string& catalogue_path,
                                            const std::string& copy_path) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t name_max = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  const std::string record = RecordPath(copy_path);
  const std::size_t name = fs::path(record).filename().string().size();
  const std::string refused = "Sa fiche " + record + " ne peut pas être créée : " +
                              ErrnoText(ENAMETOOLONG) + " (";
  if (name > name_max) {
    const std::size_t added = name - fs::path(catalogue_path).filename().string().size();
    std::string text = refused + std::to_string(name) + " octets, " + std::to_string(name_max) +
                       " au plus dans ce dossier).";
    if (name_max > added) {
      text += "\nDonnez à la base de données un nom de " + std::to_string(name_max - added) +
              " octets au plus (clé DataBase de Kalimo.ini).";
    }
    return text;
  }
  if (record.size() >= PATH_MAX) {
    return refused + "chemin de " + std::to_string(record.size()) + " octets, " +
           std::to_string(PATH_MAX - 1) + " au plus).";
  }
  return std::nullopt;
}

// Copies half-made, under their own names, by a killed run of an earlier
// version, and records left without their copy by a run killed between the
// two renames.
void RemovePartialCopies(const std::string& catalogue_path) {
  const fs::path catalogue(catalogue_path);
  const fs::path folder = catalogue.has_parent_path() ? catalogue.parent_path() : fs::path(".");
  const std::string name = catalogue.filename().string();
  std::error_code error;
  std::vector<fs::path> partial;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string file = entry->path().filename().string();
    const bool partial_copy = file.ends_with(kPartialSuffix) &&
                              (file.starts_with(name + kCopySuffix) ||
                               file.starts_with(name + kDatedCopySuffix));
    const bool lone_record =
        IsRecordName(file, name) &&
        !Exists(entry->path().string().substr(0, entry->path().string().size() -
                                                     std::string(kRecordSuffix).size()));
    if (partial_copy || lone_record) partial.push_back(entry->path());
  }
  for (const fs::path& path : partial) fs::remove(path, error);
}

void DeleteCopy(Ui& ui, const BackupCopy& copy) {
  std::error_code error;
  fs::remove(copy.path, error);
  fs::remove(RecordPath(copy.path), error);
  ui.SetLabel(Label::kStatus1, "Copie de sauvegarde supprimée : " + copy.path);
  ui.RepaintLabel(Label::kStatus1);
}

// Deletes the older copies the rotation gives up so that the copy of the
// catalogue fits beside it, each named in `deleted`; the failure as shown
// when the room cannot be made.
std::optional<std::string> MakeRoom(Ui& ui, const std::string& catalogue_path,
                                    const std::string& copy_path, const fs::path& folder,
                                    const std::vector<BackupCopy>& copies, int release,
                                    std::optional<int> copies_kept,
                                    std::vector<std::string>& deleted) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(catalogue_path, error);
  const std::uintmax_t needed = size + kBackupMargin;
  const std::optional<std::uintmax_t> available = AvailableBytes(folder.string());
  const Rotation rotation =
      ChooseDeletions(copies, release, copies_kept, available.value_or(0), needed);
  if (!rotation.room) {
    std::string reason = NoRoomText(needed, available.value_or(0));
    if (const std::optional<std::size_t> kept = KeptForGood(copies, release)) {
      reason += "\nLa copie " + copies[*kept].path +
                " est gardée : c'est la copie de la base de données avant la mise à jour N° " +
                std::to_string(release) + ".";
    }
    return ShowCopyFailure(ui, catalogue_path, copy_path,
                           reason + "\nAucune copie n'a été supprimée.");
  }
  for (const BackupCopy& copy : rotation.deleted) {
    DeleteCopy(ui, copy);
    deleted.push_back(copy.path);
  }
  const std::optional<std::uintmax_t> now_available = AvailableBytes(folder.string());
  if (!now_available || *now_available < needed) {
    return ShowCopyFailure(ui, catalogue_path, copy_path,
                           NoRoomText(needed, now_available.value_or(0)));
  }
  return std::nullopt;
}

// Copies the catalogue to `partial_path` with its progress shown, sets the
// header and the record, then renames both to the copy's name; the failure
// as shown, nothing half-made left, when it could not.
std::optional<std::string> WriteCopy(Ui& ui, Database& catalogue, const std::string& catalogue_path,
                                     const std::string& partial_path, const std::string& copy_path,
                                     const CopyRecord& facts) {
  ui.SetLabel(Label::kStatus1, kBackupCaption);
  ui.SetLabel(Label::kStatus2, "");
  ui.RepaintLabel(Label::kStatus1);
  int shown_percent = -1;
  auto show_progress = [&](int copied, int total) {
    const int percent = total > 0 ? static_cast<int>(100LL * copied / total) : 100;
    if (percent == shown_percent) return;
    shown_percent = percent;
    ui.SetLabel(Label::kStatus2, std::to_string(percent) + " %");
    ui.RepaintLabel(Label::kStatus2);
  };
  std::error_code error;
  try {
    catalogue.BackupTo(partial_path, show_progress);
    // Read through the engine: a descriptor of ours would let the run's hold go.
    const auto catalogue_header = catalogue.FileHeader();
    catalogue.Close();
    SetHeader(catalogue_header, partial_path);
    CopyRecord record = facts;
    record.size = fs::file_size(partial_path);
    record.checksum = DatabaseChecksum(partial_path);
    record.made = std::time(nullptr);
    // The record first, so that no copy is ever without one.
    WriteCopyRecord(partial_path, record);
    fs::rename(RecordPath(partial_path), RecordPath(copy_path));
    fs::rename(partial_path, copy_path);
  } catch (const EngineError& failure) {
    RemoveTemporaryCopy(partial_path);
    fs::remove(RecordPath(copy_path), error);
    return ShowCopyFailure(
        ui, catalogue_path, copy_path,
        "Erreur No " + FormatNumber(failure.Number()) + "   " + failure.Description());
  } catch (const std::system_error& failure) {
    RemoveTemporaryCopy(partial_path);
    fs::remove(RecordPath(copy_path), error);
    return ShowCopyFailure(ui, catalogue_path, copy_path, SystemErrorText(failure.code()));
  }
  ui.SetLabel(Label::kStatus1, "");
  ui.SetLabel(Label::kStatus2, "");
  ui.RepaintLabel(Label::kStatus1);
  return std::nullopt;
}

}  // namespace

BackupOutcome BackupCatalogue(Ui& ui, const std::string& catalogue_path,
                              const std::string& database_password, int release,
                              std::optional<int> copies_kept) {
  BackupOutcome outcome;
  fs::path folder = fs::path(catalogue_path).parent_path();
  if (folder.empty()) folder = ".";

  // One connection for the release it holds and the copy: opening checks the password, slowly.
  std::optional<Database> catalogue;
  std::optional<std::int32_t> current;
  try {
    catalogue.emplace(Engine::OpenDatabase(catalogue_path, {.read_only = true, .one_pass = true},
                                           Engine::ConnectString(database_password)));
    current = LastUpdateOf(*catalogue);
  } catch (const EngineError& failure) {
    outcome.failure = ShowCopyFailure(
        ui, catalogue_path, BackupPath(catalogue_path, release),
        "Erreur No " + FormatNumber(failure.Number()) + "   " + failure.Description());
    return outcome;
  }
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue_path);
  const bool below = !current || *current < release;
  const bool original = below && std::ranges::none_of(copies, &BackupCopy::original);
  const std::string copy_path = NewCopyPath(catalogue_path, release, original);
  if (const std::optional<std::string> obstacle =
          CopyNameObstacle(folder, catalogue_path, copy_path)) {
    outcome.failure = ShowCopyFailure(ui, catalogue_path, copy_path, *obstacle);
    return outcome;
  }
  RemovePartialCopies(catalogue_path);
  const std::string partial_path = TemporaryCopyPath(folder.string(), catalogue_path);
  RemoveTemporaryCopy(partial_path);

  std::optional<std::string> failure = MakeRoom(ui, catalogue_path, copy_path, folder, copies,
                                                release, copies_kept, outcome.deleted);
  if (!failure) {
    CopyRecord facts;
    facts.source = SourcePath(catalogue_path);
    facts.release = current;
    facts.program_version = KALIMO_VERSION;
    facts.original = original;
    failure = WriteCopy(ui, *catalogue, catalogue_path, partial_path, copy_path, facts);
  }
  if (failure) {
    outcome.failure = std::move(*failure);
    return outcome;
  }
  outcome.made = true;
  outcome.copy_path = copy_path;
  return outcome;
}

}  // namespace kalimo
