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
#include "safeguard/CopyNames.h"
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

// The two header bytes of the journal mode: a copy is made with the rollback
// journal, so that reading it leaves no write-ahead log beside it.
bool RollbackJournalHeader(int fd) {
  std::array<unsigned char, 2> bytes{};
  return pread(fd, bytes.data(), bytes.size(), 18) == 2 && bytes[0] == 1 && bytes[1] == 1;
}

// The header's write version: 2 for the write-ahead log.
bool InWalMode(const std::string& path) {
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  unsigned char version = 0;
  return file.fd >= 0 && pread(file.fd, &version, 1, 18) == 1 && version == 2;
}

// The private folder a copy is read into, beside the catalogue (the disk the
// restore's journal needs anyway); removed with what it holds.
constexpr const char* kPrivatePrefix = ".kalimo-remise-";

class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& folder) {
    RemoveLeftovers(folder);
    std::string name = (fs::path(folder) / (std::string(kPrivatePrefix) + "XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) {
      throw CopyRefused("le dossier " + folder + " n'accepte pas d'écriture (" + ErrnoText(errno) +
                        ") : la remise en place y lit la copie et y écrit le journal de la base. "
                        "Donnez le droit d'écrire dans ce dossier, puis relancez la remise en place.");
    }
    path_ = name;
  }
  ~PrivateFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  std::string File() const { return path_ + "/copie"; }

 private:
  // What a restore killed while reading a copy left (the run lock keeps to one run).
  static void RemoveLeftovers(const std::string& folder) {
    std::error_code error;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().filename().string().starts_with(kPrivatePrefix)) {
        leftovers.push_back(entry->path());
      }
    }
    for (const fs::path& path : leftovers) fs::remove_all(path, error);
  }
  std::string path_;
};

CopyRecord RecordOf(const BackupCopy& copy) {
  try {
    return LoadCopyRecord(copy.path);
  } catch (const UnreadableRecord& problem) {
    throw CopyRefused("sa fiche " + RecordPath(copy.path) + " est illisible : " + problem.what() +
                      ". Sans elle, rien ne dit ce qu'est ce fichier.");
  }
}

// The copy's one opening: an ordinary file, never through a symlink, never
// blocking on a pipe.
FileDescriptor OpenCopyOnce(const std::string& path) {
  struct stat facts {};
  if (lstat(path.c_str(), &facts) != 0) throw CopyRefused("le fichier est introuvable.");
  if (S_ISLNK(facts.st_mode)) throw CopyRefused("c'est un lien symbolique, pas une copie.");
  if (S_ISDIR(facts.st_mode)) throw CopyRefused("c'est un dossier, pas une copie.");
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.fd < 0) {
    if (errno == ELOOP) throw CopyRefused("c'est un lien symbolique, pas une copie.");
    throw CopyRefused("elle ne peut pas être lue : " + ErrnoText(errno) + ".");
  }
  if (fstat(file.fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    throw CopyRefused("ce n'est pas un fichier ordinaire (tube, périphérique…), pas une copie.");
  }
  return file;
}

bool SameInode(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Whole-file read lock: a cooperating writer waits until the copy is read.
void LockForReading(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
    throw CopyRefused("un autre programme est en train de l'écrire : fermez-le, puis relancez la "
                      "remise en place.");
  }
}

void WriteBlock(int fd, const unsigned char* bytes, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(path);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Reads the copy into `private_path` in one pass; returns the checksum of
// what was read, which is what the private file holds.
std::string ReadIntoPrivateFile(int copy_fd, const std::string& copy_path,
                                const std::string& private_path, const CopyReadHook& after_block) {
  FileDescriptor kept(
      open(private_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (kept.fd < 0) ThrowErrno(private_path);
  return DatabaseChecksumOf(copy_fd, copy_path,
                            [&](const unsigned char* bytes, std::size_t size, std::uintmax_t at) {
                              WriteBlock(kept.fd, bytes, size, private_path);
                              if (after_block) after_block(at + size);
                            });
}

// The only place a copy is opened.
Database OpenCopyReadOnly(const std::string& copy_path, const std::string& database_password) {
  // A copy is a file from outside until its checks pass: read like a release.
  return Engine::OpenDatabase(copy_path, {.untrusted = true},
                              Engine::ConnectString(database_password));
}

}  // namespace

Database OpenCopyToPutBack(const BackupCopy& copy, const std::string& catalogue_path,
                           const std::string& release_path, const std::string& database_password,
                           const CopyReadHook& after_block) {
  const CopyRecord record = RecordOf(copy);
  const FileDescriptor source = OpenCopyOnce(copy.path);
  if (SameInode(source.fd, release_path)) {
    throw CopyRefused("c'est la base de données de la mise à jour.");
  }
  struct stat facts {};
  if (fstat(source.fd, &facts) != 0 || static_cast<std::uintmax_t>(facts.st_size) != record.size) {
    throw CopyRefused("elle a changé depuis qu'elle a été faite (taille ou en-tête).");
  }
  LockForReading(source.fd);
  const PrivateFolder folder(CatalogueFolder(catalogue_path));
  const std::string private_path = folder.File();
  std::string checksum;
  try {
    checksum = ReadIntoPrivateFile(source.fd, copy.path, private_path, after_block);
  } catch (const std::system_error& failure) {
    if (std::string(failure.what()).starts_with(private_path)) {
      throw CopyRefused("elle ne peut pas être lue dans le dossier de la base : " +
                        ErrnoText(failure.code()) + ".");
    }
    throw CopyRefused("elle ne peut pas être lue : " + ErrnoText(failure.code()) + ".");
  }
  if (checksum != record.checksum) {
    throw CopyRefused("elle a changé depuis qu'elle a été faite (somme de contrôle).");
  }
  {
    const FileDescriptor kept(open(private_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (kept.fd < 0 || !RollbackJournalHeader(kept.fd)) {
      throw CopyRefused("elle a changé depuis qu'elle a été faite (taille ou en-tête).");
    }
  }
  try {
    std::error_code missing;
    if (fs::exists(release_path, missing) && checksum == DatabaseChecksum(release_path)) {
      throw CopyRefused("c'est la base de données de la mise à jour.");
    }
  } catch (const std::system_error&) {
    // A release that cannot be read is not the copy.
  }
  try {
    Database database = OpenCopyReadOnly(private_path, database_password);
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
  return copy_size + journal + growth + kBackupMargin;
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
  // SQLite's backup cannot change a WAL database's page size: the restore
  // runs in rollback-journal mode, and the catalogue gets its mode back.
  const bool wal = InWalMode(SourcePath(catalogue_path));
  if (!wal) {
    const bool done = catalogue.RestoreFrom(copy, go_on);
    catalogue.Close();
    return done;
  }
  catalogue.Execute("PRAGMA journal_mode = DELETE");
  bool done = false;
  try {
    done = catalogue.RestoreFrom(copy, go_on);
  } catch (const EngineError&) {
    catalogue.Execute("PRAGMA journal_mode = WAL");
    throw;
  }
  catalogue.Execute("PRAGMA journal_mode = WAL");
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
