#include "safeguard/Restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "safeguard/Backup.h"
#include "safeguard/CatalogueStanding.h"
#include "safeguard/FileDescriptor.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

void WriteAll(int fd, const char* data, std::size_t size, const std::string& what) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(what);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

std::optional<BackupCopy> FindBackupCopy(const std::string& catalogue_path,
                                         const std::string& database_password, int release) {
  BackupCopy copy;
  copy.path = BackupPath(catalogue_path, release);
  struct stat facts {};
  if (stat(copy.path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
  copy.made = facts.st_mtime;
  copy.size = static_cast<std::uintmax_t>(facts.st_size);
  Database database =
      Engine::OpenDatabase(copy.path, {.read_only = true}, Engine::ConnectString(database_password));
  const std::vector<std::string> findings = database.QuickCheck();
  if (!findings.empty()) throw EngineError(errors::kDatabaseCorrupt);
  copy.last_update = LastUpdateOf(database);
  return copy;
}

void PutBackCopy(const BackupCopy& copy, const std::string& catalogue_path) {
  // A journal left by an interrupted run belongs to the state being replaced:
  // played back over the copy's pages it would damage them.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::error_code error;
    fs::remove(catalogue_path + suffix, error);
    if (error) throw std::system_error(error, catalogue_path + suffix);
  }
  FileDescriptor source(open(copy.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.fd < 0) ThrowErrno(copy.path);
  FileDescriptor target(open(catalogue_path.c_str(), O_WRONLY | O_CLOEXEC));
  if (target.fd < 0) ThrowErrno(catalogue_path);
  std::array<char, 1 << 16> buffer{};
  off_t size = 0;
  for (;;) {
    const ssize_t got = read(source.fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(copy.path);
    }
    if (got == 0) break;
    WriteAll(target.fd, buffer.data(), static_cast<std::size_t>(got), catalogue_path);
    size += got;
  }
  if (ftruncate(target.fd, size) != 0 || fsync(target.fd) != 0) ThrowErrno(catalogue_path);
}

std::string CopyDateText(std::time_t made) {
  std::tm local{};
  localtime_r(&made, &local);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%d/%m/%Y à %H:%M:%S", &local);
  return text.data();
}

}  // namespace kalimo
