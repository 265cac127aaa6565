// Small helpers on SQL texts: quoting names and the few rewrites the classic
// dialect needs (values are written by SqlLiteral, catalogue/SqlLiteral.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalimo::detail {

// "name" with every double quote doubled: safe for any table, field or index name.
std::string QuoteIdentifier(std::string_view name);

// The position of `keyword` (letters only, any case) as a word of its own
// outside brackets, quotes and parentheses, searched from `from`.
std::optional<size_t> FindTopLevelKeyword(std::string_view sql, std::string_view keyword,
                                          size_t from = 0);

// "DELETE [field] FROM table ..." becomes "DELETE FROM table ..."; any other
// text is returned unchanged.
std::string RewriteDeleteFields(const std::string& sql);

// The text without the blanks around it.
std::string Trim(std::string_view text);

// ASCII case folding, as SQLite folds identifiers.
std::string FoldCase(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace kalimo::detail
