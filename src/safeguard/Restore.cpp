#include "safeguard/Restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "host/ErrnoText.h"
#include "safeguard/Backup.h"
#include "safeguard/CatalogueStanding.h"
#include "safeguard/CopyRecord.h"
#include "safeguard/InputChecks.h"
#include "safeguard/FileDescriptor.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// The tables every catalogue holds, whatever its release.
constexpr std::array<const char*, 8> kCatalogueTables = {
    tables::kLabos,    tables::kRoot,       tables::kGroupeDeRemedes,       tables::kRemedes,
    tables::kSymptomes, tables::kGroupeDeSymptomes, tables::kSousGroupeDeSymptomes,
    tables::kLiensRemedeSymptome};

// The journal keeps 8 bytes beside each page it holds, and a header per sector.
constexpr std::uintmax_t kJournalOverheadPerByte = 512;

bool IsCopyName(const std::string& name, const std::string& catalogue_name) {
  if (name.ends_with(".info") || name.ends_with(".partiel")) return false;
  return name.starts_with(catalogue_name + kCopySuffix) ||
         name.starts_with(catalogue_name + kDatedCopySuffix);
}

// The two header bytes of the journal mode: a copy is made with the rollback
// journal, so that reading it leaves no write-ahead log beside it.
bool RollbackJournalHeader(const std::string& path) {
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  std::array<unsigned char, 2> bytes{};
  return file.fd >= 0 && pread(file.fd, bytes.data(), bytes.size(), 18) == 2 && bytes[0] == 1 &&
         bytes[1] == 1;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// The only place a copy is opened.
Database OpenCopyReadOnly(const std::string& copy_path, const std::string& database_password) {
  // A copy is a file from outside until its checks pass: read like a release.
  return Engine::OpenDatabase(copy_path, {.untrusted = true},
                              Engine::ConnectString(database_password));
}

}  // namespace

std::vector<BackupCopy> ListBackupCopies(const std::string& catalogue_path) {
  std::vector<BackupCopy> copies;
  const fs::path catalogue(catalogue_path);
  const std::string name = catalogue.filename().string();
  const fs::path folder = catalogue.has_parent_path() ? catalogue.parent_path() : fs::path(".");
  const std::string source = SourcePath(catalogue_path);
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string file = entry->path().filename().string();
    if (!IsCopyName(file, name)) continue;
    const std::string path = (folder / file).string();
    const std::optional<CopyRecord> record = ReadCopyRecord(path);
    if (!record || record->source != source) continue;
    copies.push_back({.path = path,
                      .made = record->made,
                      .last_update = record->release,
                      .size = record->size,
                      .original = record->original});
  }
  std::ranges::sort(copies, [](const BackupCopy& a, const BackupCopy& b) {
    return a.made != b.made ? a.made > b.made : a.path > b.path;
  });
  return copies;
}

std::size_t DefaultCopyChoice(const std::vector<BackupCopy>& copies) {
  const auto original = std::ranges::find_if(copies, &BackupCopy::original);
  return original == copies.end() ? 0 : static_cast<std::size_t>(original - copies.begin());
}

Database OpenCopyToPutBack(const BackupCopy& copy, const std::string& catalogue_path,
                           const std::string& release_path, const std::string& database_password) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(copy.path, error);
  if (fs::is_symlink(status)) throw CopyRefused("c'est un lien symbolique, pas une copie.");
  if (!fs::is_regular_file(status)) throw CopyRefused("le fichier est introuvable.");
  const std::optional<CopyRecord> record = ReadCopyRecord(copy.path);
  if (!record) {
    throw CopyRefused("sa fiche " + RecordPath(copy.path) +
                      " manque ou est illisible : ce n'est pas une copie faite par l'outil.");
  }
  if (record->source != SourcePath(catalogue_path)) {
    throw CopyRefused("c'est la copie d'une autre base de données (" + record->source + ").");
  }
  if (SameFile(copy.path, release_path)) {
    throw CopyRefused("c'est la base de données de la mise à jour.");
  }
  if (fs::file_size(copy.path, error) != record->size || error ||
      !RollbackJournalHeader(copy.path)) {
    throw CopyRefused("elle a changé depuis qu'elle a été faite (taille ou en-tête).");
  }
  try {
    const std::string checksum = DatabaseChecksum(copy.path);
    if (checksum != record->checksum) {
      throw CopyRefused("elle a changé depuis qu'elle a été faite (somme de contrôle).");
    }
    std::error_code missing;
    if (fs::exists(release_path, missing) && checksum == DatabaseChecksum(release_path)) {
      throw CopyRefused("c'est la base de données de la mise à jour.");
    }
  } catch (const std::system_error& failure) {
    throw CopyRefused("elle ne peut pas être lue : " + ErrnoText(failure.code()) + ".");
  }
  try {
    Database database = OpenCopyReadOnly(copy.path, database_password);
    if (!database.QuickCheck().empty()) throw EngineError(errors::kDatabaseCorrupt);
    for (const char* table : kCatalogueTables) {
      try {
        database.TableDefs(table);
      } catch (const EngineError&) {
        throw CopyRefused(std::string("ce n'est pas un catalogue : la table ") + table +
                          " manque.");
      }
    }
    return database;
  } catch (const EngineError& failure) {
    throw CopyRefused("elle ne s'ouvre pas : Erreur No " + std::to_string(failure.Number()) +
                      "   " + failure.Description());
  }
}

std::uintmax_t RestoreRoomNeeded(std::uintmax_t catalogue_size, std::uintmax_t copy_size) {
  const std::uintmax_t journal = catalogue_size + catalogue_size / kJournalOverheadPerByte;
  const std::uintmax_t growth = copy_size > catalogue_size ? copy_size - catalogue_size : 0;
  return journal + growth + kBackupMargin;
}

std::string CatalogueFolder(const std::string& catalogue_path) {
  const fs::path real(SourcePath(catalogue_path));
  return real.has_parent_path() ? real.parent_path().string() : std::string(".");
}

bool PutBackCopy(Database& copy, const std::string& catalogue_path,
                 const std::string& database_password,
                 const std::function<bool(int copied, int total)>& go_on) {
  Database catalogue =
      Engine::OpenDatabase(catalogue_path, {}, Engine::ConnectString(database_password));
  const bool done = catalogue.RestoreFrom(copy, go_on);
  catalogue.Close();
  return done;
}

std::string CopyDateText(std::time_t made) {
  std::tm local{};
  localtime_r(&made, &local);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%d/%m/%Y à %H:%M:%S", &local);
  return text.data();
}

}  // namespace kalimo
