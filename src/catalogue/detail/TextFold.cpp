#include "catalogue/detail/TextFold.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace kalimo::detail {
namespace {

// Beyond 2^6 variants, a scan with the fold function costs less than the list.
constexpr int kMaxVariantLetters = 6;

// The other case form of a letter beyond ASCII, if it has one. Letters whose
// other form is ASCII or lies elsewhere (ß, ĸ, ŉ, ſ, İ, ı) have none here.
std::optional<char32_t> OtherCase(char32_t c) {
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c == 0x178) return 0xFF;
  if (c == 0x130 || c == 0x131) return std::nullopt;
  const bool even_upper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if (even_upper) return c % 2 == 0 ? c + 1 : c - 1;
  if (odd_upper) return c % 2 == 1 ? c + 1 : c - 1;
  return std::nullopt;
}

bool IsLower(char32_t c) {
  if (c >= 0xC0 && c <= 0xDE) return false;
  if (c >= 0xE0 && c <= 0xFF) return true;
  if (c == 0x178) return false;
  const bool even_upper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  return even_upper ? c % 2 == 1 : c % 2 == 0;
}

// Every letter with another case form is written in two UTF-8 bytes; the
// code point of the two bytes at `at`, if they form one.
std::optional<char32_t> TwoByteLetter(std::string_view text, size_t at) {
  if (at + 1 >= text.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[at]);
  const auto trail = static_cast<unsigned char>(text[at + 1]);
  if (lead < 0xC3 || lead > 0xC5 || (trail & 0xC0) != 0x80) return std::nullopt;
  const char32_t c = (static_cast<char32_t>(lead & 0x1F) << 6) | (trail & 0x3F);
  if (!OtherCase(c)) return std::nullopt;
  return c;
}

void AppendTwoBytes(std::string& out, char32_t c) {
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// Each letter with another case form: its position in `text`.
std::vector<size_t> VariantLetters(std::string_view text) {
  std::vector<size_t> at;
  for (size_t i = 0; i < text.size(); ++i) {
    if (TwoByteLetter(text, i)) at.push_back(i++);
  }
  return at;
}

}  // namespace

std::string FoldText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (byte >= 'A' && byte <= 'Z') {
      out += static_cast<char>(byte - 'A' + 'a');
    } else if (std::optional<char32_t> c = TwoByteLetter(text, i)) {
      AppendTwoBytes(out, IsLower(*c) ? *c : *OtherCase(*c));
      ++i;
    } else {
      out += byte;
    }
  }
  return out;
}

std::vector<std::string> CaseVariants(std::string_view text) {
  const std::vector<size_t> letters = VariantLetters(text);
  if (letters.size() > kMaxVariantLetters) return {};
  std::vector<std::string> variants;
  const std::uint32_t count = std::uint32_t{1} << letters.size();
  for (std::uint32_t mask = 0; mask < count; ++mask) {
    std::string variant(text);
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      if ((mask >> bit & 1) == 0) continue;
      std::string other;
      AppendTwoBytes(other, *OtherCase(*TwoByteLetter(text, letters[bit])));
      variant.replace(letters[bit], 2, other);
    }
    variants.push_back(std::move(variant));
  }
  return variants;
}

void RegisterFoldFunction(sqlite3* db) {
  auto fold = [](sqlite3_context* context, int, sqlite3_value** arguments) {
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    if (text == nullptr) {
      sqlite3_result_null(context);
      return;
    }
    const std::string folded = FoldText(
        std::string_view(reinterpret_cast<const char*>(text), sqlite3_value_bytes(arguments[0])));
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
  };
  sqlite3_create_function_v2(db, kFoldFunctionName, 1,
                             SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, fold,
                             nullptr, nullptr, nullptr);
}

}  // namespace kalimo::detail
