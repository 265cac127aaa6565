#include "app/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/RunReport.h"
#include "host/Utf8.h"
#include "safeguard/FileDescriptor.h"

namespace kalimo {
namespace {

void WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = write(fd, text.data() + written, text.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("write");
    }
    written += static_cast<std::size_t>(count);
  }
}

// Removes the temporary file unless it was renamed.
struct TemporaryName {
  std::string path;
  bool kept = false;
  ~TemporaryName() {
    if (!kept) unlink(path.c_str());
  }
};

// The temporary name beside `path`: its name and a suffix, the name cut
// short where both would not fit in a file name (a long name of its own
// would otherwise fail for its temporary name alone).
std::vector<char> TemporaryPattern(const std::string& path) {
  constexpr std::string_view kSuffix = ".partiel-XXXXXX";
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t name_end = path.size();
  if (name_end - name_start + kSuffix.size() > NAME_MAX) {
    name_end = name_start + Utf8CutPoint(std::string_view(path).substr(name_start),
                                         NAME_MAX - kSuffix.size());
  }
  std::vector<char> pattern(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(name_end));
  pattern.insert(pattern.end(), kSuffix.begin(), kSuffix.end());
  pattern.push_back('\0');
  return pattern;
}

}  // namespace

void WriteFileWhole(const std::string& path, const std::string& text) {
  std::vector<char> name = TemporaryPattern(path);
  const FileDescriptor file(mkostemp(name.data(), O_CLOEXEC));
  if (file.fd < 0) ThrowErrno("mkostemp");
  TemporaryName temporary{name.data()};
  // mkstemp makes the file for its owner alone; a report is read as any file the user writes.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(file.fd, 0666 & ~mask) != 0) ThrowErrno("fchmod");
  WriteAll(file.fd, text);
  if (fsync(file.fd) != 0) ThrowErrno("fsync");
  if (rename(temporary.path.c_str(), path.c_str()) != 0) ThrowErrno("rename");
  temporary.kept = true;
}

std::optional<std::string> ReadReportText(const std::string& path) {
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat status {};
  if (file.fd < 0 || fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > kReportBytesAtMost) {
    return std::nullopt;
  }
  // Read up to one byte past the bound, so a file that grew is still refused.
  std::string text(kReportBytesAtMost + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t count = read(file.fd, text.data() + got, text.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  if (got > kReportBytesAtMost) return std::nullopt;
  text.resize(got);
  return text;
}

bool MayHoldReport(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  if (!S_ISREG(status.st_mode)) return false;
  if (status.st_size == 0) return true;
  const std::optional<std::string> text = ReadReportText(path);
  return text && IsReportJson(*text);
}

std::string NotAReportReason() {
  return "ce fichier existe et n'est pas un compte rendu écrit par l'outil";
}

std::string ReportNotWrittenText(const std::string& path, const std::string& reason) {
  return "Le compte rendu n'a pas pu être écrit dans " + path + " : " + reason + ".";
}

}  // namespace kalimo
