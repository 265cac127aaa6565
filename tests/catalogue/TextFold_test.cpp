/*
 * Checks text matching that ignores letter case beyond ASCII, which SQLite's NOCASE does not
 * cover. FoldText gives one lower-case form, CaseVariants lists the spellings of the non-ASCII
 * letters, and TextEqualsCondition builds a condition with bound parameters from either approach.
 */
#include "catalogue/detail/TextFold.h"

#include <gtest/gtest.h>

#include "catalogue/TextEquality.h"

namespace kalimo {
namespace {

TEST(TextFold, EveryLetterOfAFrenchCatalogueHasOneLowerCaseForm) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"ÉLIXIRS DU SUD", "élixirs du sud"},
      {"ÀÂÄÇÈÉÊËÎÏÔÖÙÛÜŸ", "àâäçèéêëîïôöùûüÿ"},
      {"ŒUVRE Œuvre œuvre", "œuvre œuvre œuvre"},
      {"ÆØÅÑ ĀĞŁŃŠŽ", "æøåñ āğłńšž"},
      {"déjà vu", "déjà vu"},
      {"× ÷ ß µ 1-2", "× ÷ ß µ 1-2"},   // no other case form here
      {"İı", "İı"},                    // their other forms are ASCII letters
      {"\xC3", "\xC3"},                // a lead byte alone stays as it is
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::FoldText(c.text), c.folded) << c.text;
}

TEST(TextFold, VariantsCoverTheLettersBeyondAsciiUpToSix) {
  EXPECT_EQ(detail::CaseVariants("Velmont"), (std::vector<std::string>{"Velmont"}));
  EXPECT_EQ(detail::CaseVariants("Éte Ÿ"),
            (std::vector<std::string>{"Éte Ÿ", "éte Ÿ", "Éte ÿ", "éte ÿ"}));
  // Two forms a letter make 2^6 = 64 spellings for six letters; a seventh would make 128, and the
  // answer is then an empty list.
  EXPECT_EQ(detail::CaseVariants("éééééé").size(), 64u);
  EXPECT_TRUE(detail::CaseVariants("ééééééé").empty());
}

TEST(TextEquality, ConditionsBindTheTextNeverPasteIt) {
  TextCondition plain = TextEqualsCondition("[Nom Labo]", "x' OR '1'='1");
  EXPECT_EQ(plain.sql, "[Nom Labo] COLLATE NOCASE IN (?)");
  EXPECT_EQ(plain.parameters, (std::vector<Value>{Value("x' OR '1'='1")}));
  // Two accented letters give four spellings, one placeholder each; the plain t is left to NOCASE.
  TextCondition accented = TextEqualsCondition("[Nom Labo]", "Été");
  EXPECT_EQ(accented.sql, "[Nom Labo] COLLATE NOCASE IN (?, ?, ?, ?)");
  // With seven accented letters the column is folded instead and compared with one folded
  // parameter.
  TextCondition many = TextEqualsCondition("[Nom Labo]", "ÉÉÉÉÉÉÉ");
  EXPECT_EQ(many.sql, "kalimo_fold([Nom Labo]) = ?");
  EXPECT_EQ(many.parameters, (std::vector<Value>{Value("ééééééé")}));
}

}  // namespace
}  // namespace kalimo
