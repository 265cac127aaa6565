#include "host/Processes.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "host/TextCase.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// The part after the last separator of either kind.
std::string LastPart(std::string_view path) {
  std::size_t separator = path.find_last_of("/\\");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::optional<std::string> ReadSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content(4096, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  return content;
}

// Nothing when the process has gone.
std::optional<std::string> ExecutableFileName(const fs::path& process) {
  if (auto cmdline = ReadSmallFile(process / "cmdline")) {
    std::string name = LastPart(std::string_view(*cmdline).substr(0, cmdline->find('\0')));
    if (!name.empty()) return name;
  }
  char target[4096];
  ssize_t length = ::readlink((process / "exe").c_str(), target, sizeof target);
  if (length > 0) {
    std::string_view link(target, static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (link.ends_with(kDeleted)) link.remove_suffix(kDeleted.size());
    std::string name = LastPart(link);
    if (!name.empty()) return name;
  }
  if (auto comm = ReadSmallFile(process / "comm")) {
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    return *comm;
  }
  return std::nullopt;
}

bool IsProcessId(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int CountRunningProcesses(const std::string& name) {
  const std::string wanted = UpperCase(name);
  int count = 0;
  std::error_code error;
  fs::directory_iterator it("/proc", error);
  // Processes come and go during the walk; one that has gone is skipped.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (!IsProcessId(it->path().filename().string())) continue;
    std::optional<std::string> file_name = ExecutableFileName(it->path());
    if (file_name && UpperCase(*file_name) == wanted) ++count;
  }
  return count;
}

}  // namespace kalimo
