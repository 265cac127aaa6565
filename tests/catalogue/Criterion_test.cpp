/*
 * Checks how criteria such as "[field]=literal", joined by AND, are parsed into terms of a field
 * and a value. Render flattens the terms into one string, so a whole parse is compared at once.
 * OneTermValueStart and ParseOneTermValue together must read a one-term criterion as
 * ParseCriterion does. Text outside this small grammar must raise a syntax error rather than be
 * read in part.
 */
#include "catalogue/detail/Criterion.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ErrorNumber.h"

namespace kalimo::detail {
namespace {

std::string Render(const std::vector<CriterionTerm>& terms) {
  std::string out;
  // Text values come out in single quotes with inner quotes no longer doubled, numbers without
  // quotes. So 'L''Herbier' shows as 'L'Herbier', and '''' (one quote) as three quotes.
  for (const CriterionTerm& t : terms) out += "[" + t.field + "]" + t.value.ToString() + ";";
  return out;
}

TEST(CriterionTest, FormsTheUpdateBuilds) {
  struct Case {
    const char* criterion;
    const char* expected;
  } cases[] = {
      {"[Nom labo]='Sorinel'", "[Nom labo]'Sorinel';"},
      {"[Nom Labo]='L''Herbier'", "[Nom Labo]'L'Herbier';"},
      {"[Nom Labo]=''", "[Nom Labo]'';"},
      {"[Nom Labo]=''''", "[Nom Labo]''';"},
      {"[Index Remede]=12", "[Index Remede]12;"},
      {"[Index Loc]= 12", "[Index Loc]12;"},
      {"[Index Loc]= -12", "[Index Loc]-12;"},
      {"[PictureIndex]=7", "[PictureIndex]7;"},
      {"[x]=1.25", "[x]1.25;"},
      {"[Index Remede]= 5 AND [IndexImageAcu]= 3", "[Index Remede]5;[IndexImageAcu]3;"},
      {"Coef=4 and  [a b] = 'c'", "[Coef]4;[a b]'c';"},
      {"  [a]  =  'x = y AND z'  ", "[a]'x = y AND z';"},
      {"[a]='é''à'", "[a]'é'à';"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(ParseCriterion(c.criterion)), c.expected) << c.criterion;
}

// The text of a one-term criterion before its value, and the value read
// after it, give what the whole criterion's reading gives.
TEST(CriterionTest, OneTermSplitsAtItsValue) {
  struct Case {
    const char* criterion;
    const char* prefix;  // null: not one term, or refused
  } cases[] = {
      {"[Index Remede]=12", "[Index Remede]="},
      {"  [Index Loc] = -12 ", "  [Index Loc] ="},
      {"Coef=4", "Coef="},
      {"[Nom Labo]='L''Herbier'", "[Nom Labo]="},
      {"[Index Remede]= 5 AND [IndexImageAcu]= 3", nullptr},
      {"[a]=5x", nullptr},
      {"[a]=", nullptr},
      {"[a] 5", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<size_t> start = OneTermValueStart(c.criterion);
    if (c.prefix == nullptr) {
      EXPECT_FALSE(start) << c.criterion;
      continue;
    }
    ASSERT_TRUE(start) << c.criterion;
    const std::string criterion = c.criterion;
    EXPECT_EQ(criterion.substr(0, *start), c.prefix);
    // The tail begins right after the equals sign, blanks included: for "  [Index Loc] = -12 " it
    // is " -12 ", which must still read as -12.
    const std::optional<Value> value = ParseOneTermValue(std::string_view(criterion).substr(*start));
    ASSERT_TRUE(value) << c.criterion;
    EXPECT_EQ(*value, ParseCriterion(criterion).front().value) << c.criterion;
  }
  // The tail must be one whole literal. "5x" and "1.5.5" begin with a number yet give an empty
  // result, not an exception.
  for (const char* rest : {"5 AND [b]=1", "5x", "", "'open", "1.5.5"}) {
    EXPECT_FALSE(ParseOneTermValue(rest)) << rest;
  }
}

TEST(CriterionTest, NumbersKeepTheirKind) {
  EXPECT_TRUE(ParseCriterion("[a]=12")[0].value.IsInteger());
  EXPECT_TRUE(ParseCriterion("[a]=1.5")[0].value.IsDouble());
  // The quotes decide the kind: '12' stays text although it holds only digits.
  EXPECT_TRUE(ParseCriterion("[a]='12'")[0].value.IsText());
}

TEST(CriterionTest, AnythingElseIsASyntaxError) {
  for (const char* criterion :
       {"", "[a]", "[a]=", "=5", "[a]<>5", "[a]>5", "[a]=5 OR [b]=6", "[a]=5 AND", "AND [a]=5", "[a]='x",
        "[a]=\"x\"", "[a]=x", "[a]=5;", "[a]=5 [b]=6", "([a]=5)", "[a]=5)", "[a=5", "[]=5", "[a]==5",
        "[a]=5ANDx", "[a]=- 5", "[a]=1.2.3", "[a]=NULL", "[a] IS NULL", "[a] LIKE 'x*'", "5=[a]",
        "[a]='x' 'y'"}) {
    EXPECT_ENGINE_ERROR(ParseCriterion(criterion), errors::kSyntaxError) << criterion;
  }
}

}  // namespace
}  // namespace kalimo::detail
