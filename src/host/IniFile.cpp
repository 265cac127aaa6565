#include "host/IniFile.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>

#include "host/TextCase.h"
#include "host/Utf16.h"
#include "host/Utf8.h"
#include "host/Windows1252.h"

namespace kalimo {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::string_view RemoveQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The first `count` characters of a UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  return text.substr(0, FirstCharactersLength(text, count));
}

// The file's text: UTF-16 (with its byte order mark, or without one,
// Ut1616ByteOrder) transcoded to UTF-8; any other file as its bytes, each
// name and value of it decoded on its own (AsUtf8).
std::optional<std::string> ReadProfileFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  if (const std::optional<ByteOrder> order = Utf16ByteOrder(bytes)) {
    return Utf16ToUtf8(bytes, *order);
  }
  std::string_view view = bytes;
  if (view.substr(0, kUtf8Bom.size()) == kUtf8Bom) view.remove_prefix(kUtf8Bom.size());
  return std::string(view);
}

// A name or value as UTF-8: its bytes when they are valid UTF-8, else read as
// Windows-1252, the host application's code page. Decided for each one, so a
// file edited in two encodings keeps its UTF-8 values.
std::string AsUtf8(std::string_view piece) {
  if (IsValidUtf8(piece)) return std::string(piece);
  return Windows1252ToUtf8(piece);
}

// What tells one version of a file from another without reading it.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
  }
  static bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// File times tick coarsely: a file rewritten within the same tick keeps its
// stamp, so only a file left alone for a while is kept.
bool SettledLongEnough(const FileStamp& stamp) {
  constexpr time_t kSettleSeconds = 2;
  const time_t now = std::time(nullptr);
  return now - stamp.modified.tv_sec > kSettleSeconds;
}

struct CachedFile {
  std::string path;
  FileStamp stamp;
  std::string text;
};

std::optional<CachedFile>& Cache() {
  static std::optional<CachedFile> cache;
  return cache;
}

std::size_t& ReadCount() {
  static std::size_t count = 0;
  return count;
}

// The text of the profile file at `path`, from the cache while the file is unchanged.
std::optional<std::string> ProfileText(const std::string& path) {
  std::optional<FileStamp> stamp = StampOf(path);
  if (!stamp || static_cast<std::uintmax_t>(stamp->size) > kMaxIniFileSize) return std::nullopt;
  std::optional<CachedFile>& cache = Cache();
  if (cache && cache->path == path && cache->stamp == *stamp) return cache->text;
  ++ReadCount();
  std::optional<std::string> text = ReadProfileFile(path);
  if (!text) return std::nullopt;
  if (SettledLongEnough(*stamp)) {
    cache = CachedFile{path, *stamp, *text};
  } else {
    cache.reset();
  }
  return text;
}

// The trimmed, unquoted value of the key, or nothing when absent.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
  const std::string wanted_section = UpperCase(Trim(section));
  const std::string wanted_key = UpperCase(Trim(key));
  bool in_section = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // Only the first section of that name is searched.
      if (in_section) return std::nullopt;
      std::string_view name = line.substr(1);
      name = name.substr(0, name.find(']'));
      in_section = UpperCase(AsUtf8(Trim(name))) == wanted_section;
      continue;
    }
    if (!in_section) continue;
    std::size_t equals = line.find('=');
    std::string_view name = Trim(line.substr(0, equals));
    if (UpperCase(AsUtf8(name)) != wanted_key) continue;
    if (equals == std::string_view::npos) return std::string();
    return AsUtf8(RemoveQuotes(Trim(line.substr(equals + 1))));
  }
  return std::nullopt;
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section,
                         const std::string& key) {
  std::optional<std::string> text = ProfileText(path);
  if (!text) return {};
  std::optional<std::string> value = FindValue(*text, section, key);
  if (!value) return {};
  // The host's reader writes the value and a NUL into a buffer of blanks; the
  // right trim of that buffer and the cut at the NUL leave the value itself.
  return CutAtNul(FirstCharacters(*value, kMaxIniValueLength));
}

bool IsOversizedIniFile(const std::string& path) {
  std::optional<FileStamp> stamp = StampOf(path);
  return stamp && static_cast<std::uintmax_t>(stamp->size) > kMaxIniFileSize;
}

std::string OversizedIniFileText(const std::string& path) {
  return "Le fichier de configuration " + path +
         " est trop volumineux (plus de 4 Mo) pour être un fichier de configuration : il n'est pas lu.";
}

std::size_t IniFileReadCount() { return ReadCount(); }

std::string CutAtNul(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

}  // namespace kalimo
