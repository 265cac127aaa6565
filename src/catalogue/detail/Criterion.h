// The search criteria of FindFirst, read strictly: one or more
// "[field]=value" joined by AND, where the field may also stand without
// brackets and the value is a number (optional sign, blanks before it) or a
// text literal in single quotes with doubled quotes inside. Anything else is
// a syntax error (3075). The criterion is never pasted into SQL: the caller
// binds the values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Value.h"

namespace kalimo::detail {

struct CriterionTerm {
  std::string field;
  Value value;  // a whole number, a double or a text

  friend bool operator==(const CriterionTerm&, const CriterionTerm&) = default;
};

std::vector<CriterionTerm> ParseCriterion(std::string_view criterion);

// For a criterion of one term: the length of its text before the value (the
// field and "="), which another criterion starting with the same text shares.
// Nothing for several terms or a criterion ParseCriterion refuses.
std::optional<size_t> OneTermValueStart(std::string_view criterion);
// The value of a one-term criterion from its start (see OneTermValueStart) on,
// as ParseCriterion reads it; nothing when that text holds more than one value
// or is refused (ParseCriterion then tells how).
std::optional<Value> ParseOneTermValue(std::string_view value_text);

}  // namespace kalimo::detail
