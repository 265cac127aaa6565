#include "host/Processes.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "host/TextCase.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// The loaders a Windows program runs under on Linux; the program's own name
// is then its comm name or one of the loader's arguments.
constexpr std::array<std::string_view, 6> kWineLoaders = {
    "WINE", "WINE64", "WINE-PRELOADER", "WINE64-PRELOADER", "WINE32", "WINE32ON64-PRELOADER"};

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

std::vector<std::string_view> Words(std::string_view cmdline) {
  std::vector<std::string_view> words;
  while (!cmdline.empty()) {
    const std::size_t end = std::min(cmdline.find('\0'), cmdline.size());
    words.push_back(cmdline.substr(0, end));
    cmdline.remove_prefix(std::min(end + 1, cmdline.size()));
  }
  return words;
}

// The file names a command-line word may name, as Windows reads a command
// line: a quoted path is the part between the quotes; an unquoted one that
// holds blanks is a program path followed by its arguments, tried at each
// blank, the whole word last.
std::vector<std::string> NamesInWord(std::string_view word) {
  if (word.size() >= 2 && word.front() == '"') {
    const std::size_t close = word.find('"', 1);
    return {LastPart(word.substr(1, close == std::string_view::npos ? word.npos : close - 1))};
  }
  std::vector<std::string> names;
  for (std::size_t blank = word.find(' '); blank != std::string_view::npos;
       blank = word.find(' ', blank + 1)) {
    names.push_back(LastPart(word.substr(0, blank)));
  }
  names.push_back(LastPart(word));
  return names;
}

bool IsWineLoader(const std::string& name) {
  return std::ranges::find(kWineLoaders, UpperCase(name)) != kWineLoaders.end();
}

std::optional<std::string> ExeLinkName(const fs::path& process) {
  char target[4096];
  ssize_t length = ::readlink((process / "exe").c_str(), target, sizeof target);
  if (length <= 0) return std::nullopt;
  std::string_view link(target, static_cast<std::size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (link.ends_with(kDeleted)) link.remove_suffix(kDeleted.size());
  std::string name = LastPart(link);
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> CommName(const fs::path& process) {
  std::optional<std::string> comm = ReadSmallFile(process / "comm");
  if (comm && !comm->empty() && comm->back() == '\n') comm->pop_back();
  return comm;
}

// Every name the process may run the program under; empty when it has gone.
// Ordinarily the name of its command line's first word, else of its exe
// link, else its comm; under a Wine loader also its comm (the Windows
// program's name) and the names of the loader's arguments.
std::vector<std::string> ExecutableFileNames(const fs::path& process) {
  std::vector<std::string> names;
  std::vector<std::string_view> words;
  const std::optional<std::string> cmdline = ReadSmallFile(process / "cmdline");
  if (cmdline) words = Words(*cmdline);
  if (!words.empty()) {
    for (std::string& name : NamesInWord(words.front())) {
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  const std::optional<std::string> exe = ExeLinkName(process);
  if (names.empty() && exe) names.push_back(*exe);
  const bool wine = std::ranges::any_of(names, IsWineLoader) || (exe && IsWineLoader(*exe));
  if (names.empty() || wine) {
    if (std::optional<std::string> comm = CommName(process)) names.push_back(*comm);
  }
  if (wine) {
    for (std::size_t i = 1; i < words.size(); ++i) {
      for (std::string& name : NamesInWord(words[i])) names.push_back(std::move(name));
    }
  }
  return names;
}

bool IsProcessId(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name without blanks and with only its last dot, as a short name is made from it.
std::pair<std::string, std::string> StemAndExtension(const std::string& upper_name) {
  const std::size_t dot = upper_name.rfind('.');
  std::string stem = upper_name.substr(0, dot);
  std::erase_if(stem, [](char c) { return c == ' ' || c == '.'; });
  const std::string extension = dot == std::string::npos ? "" : upper_name.substr(dot + 1);
  return {stem, extension};
}

}  // namespace

bool IsShortNameOf(const std::string& candidate, const std::string& name) {
  const std::string upper = UpperCase(candidate);
  const std::size_t tilde = upper.find('~');
  if (tilde == std::string::npos || tilde == 0) return false;
  const std::size_t dot = upper.find('.', tilde);
  const std::string digits =
      upper.substr(tilde + 1, dot == std::string::npos ? upper.npos : dot - tilde - 1);
  if (digits.empty() || tilde + 1 + digits.size() > 8 ||
      !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const auto [stem, extension] = StemAndExtension(UpperCase(name));
  const std::string short_stem = upper.substr(0, tilde);
  const std::string short_extension = dot == std::string::npos ? "" : upper.substr(dot + 1);
  return stem.starts_with(short_stem) && short_stem.size() <= 6 &&
         short_extension == extension.substr(0, std::min<std::size_t>(3, extension.size()));
}

int CountRunningProcesses(const std::string& name) {
  const std::string wanted = UpperCase(name);
  int count = 0;
  std::error_code error;
  fs::directory_iterator it("/proc", error);
  // Processes come and go during the walk; one that has gone is skipped.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (!IsProcessId(it->path().filename().string())) continue;
    const std::vector<std::string> names = ExecutableFileNames(it->path());
    if (std::ranges::any_of(names, [&](const std::string& candidate) {
          return UpperCase(candidate) == wanted || IsShortNameOf(candidate, name);
        })) {
      ++count;
    }
  }
  return count;
}

}  // namespace kalimo
