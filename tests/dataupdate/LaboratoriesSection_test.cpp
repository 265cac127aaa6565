// Section 1: laboratories merged by name, roots added and never changed.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

TEST_F(DataUpdateTest, LaboratoriesAreUpdatedByNameAndAdded) {
  InsertRows(Catalogue(), t::kLabos, {f::kNomLabo, f::kAdresseLabo, f::kImageLabo},
             {{"Laboratoires d'Aubrac", "Laguiole", Value()},
              {"Velmont", "Lyon", Value(Bytes{1, 2, 3})},
              {"Sorinel", "Rodez", Value()}});
  InsertRows(Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo, f::kImageLabo},
             {{"Laboratoires d'Aubrac", "14 route de Laguiole", Value(Bytes{9, 9})},
              {"Velmont", "Villeurbanne", Value()},
              {"Herbier du Causse", "Millau", Value(Bytes{7})},
              {Value(), "sans nom", Value()}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Nom Labo], [Adresse Labo], ImageLabo FROM Labos ORDER BY [Nom Labo]"),
            "'Herbier du Causse' | 'Millau' | <1 bytes>\n"
            "'Laboratoires d'Aubrac' | '14 route de Laguiole' | <2 bytes>\n"
            "'Sorinel' | 'Rodez' | Null\n"
            "'Velmont' | 'Villeurbanne' | Null\n");
  // The count query counts names, so the nameless row (passed over) is not in the total.
  std::vector<std::string> expected = {"label Status1 = Mise à jour des labos",
                                       "label Status2 = ", "repaint Status2"};
  for (const char* counter : {" 1 sur  3", " 2 sur  3", " 3 sur  3", " 4 sur  3"}) {
    expected.push_back(std::string("label Status2 = ") + counter);
    expected.push_back("repaint Status2");
  }
  expected.push_back("label Status1 = Mise à jour des remèdes");
  std::vector<std::string> seen = Labels();
  seen.resize(expected.size());
  EXPECT_EQ(seen, expected);
}

TEST_F(DataUpdateTest, RootsAreAddedAndNeverChangedWithoutACounter) {
  InsertRow(Catalogue(), t::kRoot, {{f::kIndexRoot, 3}, {f::kNomRoot, "Catalogue"}, {f::kType, 1}});
  InsertRows(Release(), t::kRoot, {f::kIndexRoot, f::kNomRoot, f::kType},
             {{3, "Release", 2}, {25, "Questionnaire", 4}});
  InsertRow(Release(), t::kLabos, {{f::kNomLabo, "Sorinel"}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT IndexRoot, NomRoot, Type FROM Root ORDER BY IndexRoot"),
            "3 | 'Catalogue' | 1\n"
            "25 | 'Questionnaire' | 4\n");
  // The roots show no counter: LabelStatus2 keeps the laboratory's until section 2.
  std::vector<std::string> seen = Labels();
  seen.resize(6);
  EXPECT_EQ(seen, (std::vector<std::string>{"label Status1 = Mise à jour des labos",
                                            "label Status2 = ", "repaint Status2",
                                            "label Status2 =  1 sur  1", "repaint Status2",
                                            "label Status1 = Mise à jour des remèdes"}));
}

}  // namespace
}  // namespace kalimo::testing
