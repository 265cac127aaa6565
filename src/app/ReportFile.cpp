#include "app/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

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
    name_end = name_start + NAME_MAX - kSuffix.size();
    // Not inside a UTF-8 sequence.
    while (name_end > name_start && (static_cast<unsigned char>(path[name_end]) & 0xC0) == 0x80) {
      --name_end;
    }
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

bool MayHoldReport(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  if (!S_ISREG(status.st_mode)) return false;
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return false;
  char lead[64];
  const ssize_t count = read(file.fd, lead, sizeof lead);
  if (count < 0) return false;
  for (ssize_t i = 0; i < count; ++i) {
    if (lead[i] == ' ' || lead[i] == '\t' || lead[i] == '\n' || lead[i] == '\r') continue;
    return lead[i] == '{';
  }
  return count == 0;
}

std::string NotAReportReason() { return "ce fichier existe et n'est pas un compte rendu"; }

std::string ReportNotWrittenText(const std::string& path, const std::string& reason) {
  return "Le compte rendu n'a pas pu être écrit dans " + path + " : " + reason + ".";
}

}  // namespace kalimo
