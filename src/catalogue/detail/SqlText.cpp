/*
 * Scans and rewrites SQL text by character, without a full parser. RewriteDeleteFields relies on
 * FindTopLevelKeyword to find the right FROM, and both share the same idea of a word through
 * IsWordChar. Names are compared by folding ASCII letters only.
 */
#include "catalogue/detail/SqlText.h"

#include <cctype>

namespace kalimo::detail {

namespace {

// Bytes from 0x80 up count as letters, so a keyword next to a UTF-8 letter is not taken for a
// separate word.
bool IsWordChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::optional<size_t> FindTopLevelKeyword(std::string_view sql, std::string_view keyword,
                                          size_t from) {
  int depth = 0;
  size_t i = from;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '[' || c == '"' || c == '\'' || c == '`') {
      char close = c == '[' ? ']' : c;
      size_t end = sql.find(close, i + 1);
      // A doubled quote inside a quoted name or literal is part of it.
      while (end != std::string_view::npos && close != ']' && end + 1 < sql.size() &&
             sql[end + 1] == close) {
        end = sql.find(close, end + 2);
      }
      // An unclosed quote swallows the rest of the text, so no keyword can follow.
      if (end == std::string_view::npos) return std::nullopt;
      i = end + 1;
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A closing parenthesis without its partner takes the depth below zero, and nothing matches
      // until an opening one brings it back.
      --depth;
    } else if (depth == 0 && (i == 0 || !IsWordChar(sql[i - 1])) &&
               EqualsNoCase(sql.substr(i, keyword.size()), keyword) &&
               (i + keyword.size() == sql.size() || !IsWordChar(sql[i + keyword.size()]))) {
      return i;
    }
    ++i;
  }
  return std::nullopt;
}

// DELETE t.* FROM t WHERE a = 1 becomes DELETE FROM t WHERE a = 1: the text up to the end of
// DELETE is joined to the text from the top-level FROM on. A FROM inside parentheses or quotes is
// passed over.
std::string RewriteDeleteFields(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  if (!EqualsNoCase(std::string_view(sql).substr(i, 6), "DELETE")) return sql;
  size_t after = i + 6;
  // A longer word such as DELETED is not the keyword.
  if (after < sql.size() && IsWordChar(sql[after])) return sql;
  size_t next = after;
  while (next < sql.size() && std::isspace(static_cast<unsigned char>(sql[next]))) ++next;
  if (EqualsNoCase(std::string_view(sql).substr(next, 4), "FROM") &&
      (next + 4 == sql.size() || !IsWordChar(sql[next + 4]))) {
    return sql;
  }
  std::optional<size_t> from = FindTopLevelKeyword(sql, "FROM", after);
  if (!from) return sql;
  return sql.substr(0, after) + " " + sql.substr(*from);
}

namespace {

// ASCII only, as SQLite folds names; cheaper than the locale's tolower.
char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

std::string Trim(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

// Letters outside ASCII stay as they are, so É and é remain different.
std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldChar(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Field names are mostly asked for as they are written: one memcmp then.
  if (a == b) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

}  // namespace kalimo::detail
