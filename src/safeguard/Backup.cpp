#include "safeguard/Backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "safeguard/DiskRoom.h"
#include "safeguard/FileDescriptor.h"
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

void PreserveHeaderCounters(const std::string& catalogue_path, const std::string& copy_path) {
  FileDescriptor source(open(catalogue_path.c_str(), O_RDONLY | O_CLOEXEC));
  FileDescriptor copy(open(copy_path.c_str(), O_WRONLY | O_CLOEXEC));
  if (source.fd < 0 || copy.fd < 0) ThrowErrno(copy_path);
  for (const auto& [offset, size] : kHeaderCounters) {
    std::array<char, 4> bytes{};
    if (pread(source.fd, bytes.data(), size, offset) != static_cast<ssize_t>(size) ||
        pwrite(copy.fd, bytes.data(), size, offset) != static_cast<ssize_t>(size)) {
      ThrowErrno(copy_path);
    }
  }
  if (fsync(copy.fd) != 0) ThrowErrno(copy_path);
}

// The older copies, newest first: the copy itself, then .1, .2, ...
std::vector<std::string> OlderCopies(const std::string& copy_path) {
  std::vector<std::string> copies;
  std::error_code error;
  if (!fs::exists(copy_path, error)) return copies;
  copies.push_back(copy_path);
  for (int n = 1; fs::exists(copy_path + "." + std::to_string(n), error); ++n) {
    copies.push_back(copy_path + "." + std::to_string(n));
  }
  return copies;
}

// Shifts copy -> .1 -> .2 ... so that the copy's own name is free.
void ShiftOlderCopies(const std::vector<std::string>& copies, const std::string& copy_path) {
  for (std::size_t i = copies.size(); i-- > 0;) {
    fs::rename(copies[i], copy_path + "." + std::to_string(i + 1));
  }
}

std::string SystemErrorText(const std::error_code& code) {
  if (code == std::errc::no_space_on_device) return "Le disque est plein.";
  if (code == std::errc::permission_denied || code == std::errc::read_only_file_system) {
    return "Le dossier n'accepte pas de nouveaux fichiers.";
  }
  return code.message();
}

std::string Kilobytes(std::uintmax_t bytes) { return std::to_string((bytes + 1023) / 1024) + " Ko"; }

void ShowCopyFailure(Ui& ui, const std::string& catalogue_path, const std::string& copy_path,
                     const std::string& reason) {
  ui.Beep();
  ui.ShowMessage("Impossible de faire la copie de sauvegarde de " + catalogue_path + " dans " +
                 copy_path + ".\n" + reason + "\nLa base de données n'a pas été modifiée.");
}

}  // namespace

std::string BackupPath(const std::string& catalogue_path, int release) {
  return catalogue_path + ".avant-" + std::to_string(release);
}

bool BackupCatalogue(Ui& ui, const std::string& catalogue_path,
                     const std::string& database_password, int release) {
  const std::string copy_path = BackupPath(catalogue_path, release);
  const std::string partial_path = copy_path + ".partiel";
  fs::path folder = fs::path(catalogue_path).parent_path();
  if (folder.empty()) folder = ".";

  std::error_code error;
  fs::remove(partial_path, error);
  const std::uintmax_t needed = fs::file_size(catalogue_path, error) + kBackupMargin;
  std::vector<std::string> copies = OlderCopies(copy_path);
  std::optional<std::uintmax_t> available = AvailableBytes(folder.string());
  while (available && *available < needed && !copies.empty()) {
    fs::remove(copies.back(), error);
    copies.pop_back();
    available = AvailableBytes(folder.string());
  }
  if (!available || *available < needed) {
    ShowCopyFailure(ui, catalogue_path, copy_path,
                    "Il n'y a pas assez de place sur le disque : il faut " + Kilobytes(needed) +
                        ", il reste " + Kilobytes(available.value_or(0)) + ".");
    return false;
  }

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

  try {
    {
      Database catalogue = Engine::OpenDatabase(catalogue_path, {.read_only = true},
                                                Engine::ConnectString(database_password));
      catalogue.BackupTo(partial_path, show_progress);
      catalogue.Close();
    }
    PreserveHeaderCounters(catalogue_path, partial_path);
    ShiftOlderCopies(copies, copy_path);
    fs::rename(partial_path, copy_path);
  } catch (const EngineError& failure) {
    fs::remove(partial_path, error);
    ShowCopyFailure(ui, catalogue_path, copy_path,
                    "Erreur No " + FormatNumber(failure.Number()) + "   " + failure.Description());
    return false;
  } catch (const std::system_error& failure) {
    fs::remove(partial_path, error);
    ShowCopyFailure(ui, catalogue_path, copy_path, SystemErrorText(failure.code()));
    return false;
  }
  ui.SetLabel(Label::kStatus1, "");
  ui.SetLabel(Label::kStatus2, "");
  ui.RepaintLabel(Label::kStatus1);
  return true;
}

}  // namespace kalimo
