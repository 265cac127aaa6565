/*
 * Builds one of two conditions: a list of the text's case variants, or a call of the fold function
 * when CaseVariants gives none.
 */
#include "catalogue/TextEquality.h"

#include "catalogue/detail/TextFold.h"

namespace kalimo {

TextCondition TextEqualsCondition(const std::string& quoted_column, const std::string& text) {
  std::vector<std::string> variants = detail::CaseVariants(text);
  if (variants.empty()) {
    return {std::string(detail::kFoldFunctionName) + "(" + quoted_column + ") = ?",
            {Value(detail::FoldText(text))}};
  }
  TextCondition condition;
  condition.sql = quoted_column + " COLLATE NOCASE IN (";
  for (std::string& variant : variants) {
    // No parameter yet means the first mark, so three variants give (?, ?, ?).
    condition.sql += condition.parameters.empty() ? "?" : ", ?";
    condition.parameters.emplace_back(std::move(variant));
  }
  condition.sql += ")";
  return condition;
}

}  // namespace kalimo
