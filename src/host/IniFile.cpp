#include "host/IniFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "host/TextCase.h"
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
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    std::size_t length = 1;
    DecodeUtf8(text, at, length);
    at += length;
  }
  return text.substr(0, at);
}

std::optional<std::string> ReadFileAsUtf8(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  std::string_view view = bytes;
  if (view.substr(0, kUtf8Bom.size()) == kUtf8Bom) view.remove_prefix(kUtf8Bom.size());
  if (IsValidUtf8(view)) return std::string(view);
  return Windows1252ToUtf8(view);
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
      in_section = UpperCase(Trim(name)) == wanted_section;
      continue;
    }
    if (!in_section) continue;
    std::size_t equals = line.find('=');
    std::string_view name = Trim(line.substr(0, equals));
    if (UpperCase(name) != wanted_key) continue;
    if (equals == std::string_view::npos) return std::string();
    return std::string(RemoveQuotes(Trim(line.substr(equals + 1))));
  }
  return std::nullopt;
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section,
                         const std::string& key) {
  std::optional<std::string> text = ReadFileAsUtf8(path);
  if (!text) return {};
  std::optional<std::string> value = FindValue(*text, section, key);
  if (!value) return {};
  // The host's reader writes the value and a NUL into a buffer of blanks; the
  // right trim of that buffer and the cut at the NUL leave the value itself.
  return CutAtNul(FirstCharacters(*value, kMaxIniValueLength));
}

std::string CutAtNul(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

}  // namespace kalimo
