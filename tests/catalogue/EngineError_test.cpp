/*
 * Checks that the engine's error numbers have French descriptions and that EngineError carries
 * them. The numbers come from the header's source text, searched with a regular expression at run
 * time, and each is then passed to DescribeError. The other cases fix some exact texts, the form
 * of what() and the behaviour of copies.
 */
#include "catalogue/EngineError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace kalimo {
namespace {

// The numbers the header declares, read from the header itself, so that a
// number added there without its description fails here.
std::map<std::string, int> DeclaredNumbers() {
  std::ifstream header(KALIMO_ENGINE_ERROR_HEADER);
  std::stringstream text;
  text << header.rdbuf();
  const std::string source = text.str();
  // Only declarations spelled exactly this way are collected; one with other spacing or another
  // type would go unchecked.
  const std::regex declaration(R"(inline constexpr int (k\w+) = (\d+);)");
  std::map<std::string, int> numbers;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration);
       it != std::sregex_iterator(); ++it) {
    numbers[(*it)[1]] = std::stoi((*it)[2]);
  }
  return numbers;
}

TEST(EngineErrorTest, EveryDeclaredNumberHasItsOwnFrenchDescription) {
  const std::map<std::string, int> numbers = DeclaredNumbers();
  // An unreadable header gives an empty map, and the loop below would then pass without checking
  // anything.
  ASSERT_GE(numbers.size(), 30u) << "the header's declarations could not be read";
  // The text for a number without a description, used below to recognise declared numbers that
  // lack one.
  const std::string generic = DescribeError(99999);
  std::set<std::string> seen;
  for (const auto& [name, number] : numbers) {
    const std::string text = DescribeError(number);
    EXPECT_NE(text, generic) << name << " " << number << " has no description";
    // insert reports false in second when an earlier number already gave the same text.
    EXPECT_TRUE(seen.insert(text).second) << name << " " << number << " shares its text";
    const EngineError error(number);
    EXPECT_EQ(error.Number(), number);
    EXPECT_EQ(error.Description(), text);
  }
}

TEST(EngineErrorTest, DescriptionsAreTheEnginesFrenchTexts) {
  EXPECT_EQ(DescribeError(errors::kInvalidUseOfNull), "Utilisation incorrecte de Null.");
  EXPECT_EQ(DescribeError(errors::kWrongPassword), "Mot de passe non valide.");
  EXPECT_EQ(EngineError(errors::kWrongPassword).what(),
            std::string("3031: Mot de passe non valide."));
}

// Errors of our own are made once and copied; a copy, and an error "moved"
// away (copied too), keep their texts.
TEST(EngineErrorTest, CopiesAndMovedFromErrorsKeepTheirTexts) {
  EngineError first(errors::kDuplicateKey);
  EngineError moved_to(std::move(first));
  EngineError assigned(errors::kValueRequired);
  assigned = std::move(moved_to);
  for (const EngineError* error : {&first, &moved_to, &assigned}) {
    EXPECT_EQ(error->Number(), errors::kDuplicateKey);
    EXPECT_EQ(error->Description(), DescribeError(errors::kDuplicateKey));
  }
  // A text of its own belongs to that one error: the next line still gets the usual description
  // for the same number.
  EXPECT_EQ(EngineError(errors::kDuplicateKey, "autre texte").Description(), "autre texte");
  EXPECT_EQ(EngineError(errors::kDuplicateKey).Description(), DescribeError(errors::kDuplicateKey));
}

}  // namespace
}  // namespace kalimo
