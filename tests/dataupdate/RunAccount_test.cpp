// The account of a run: what each table's rows became, the refusals in
// detail, and the place of the error that ends the run.
#include "dataupdate/RunAccount.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/EngineError.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

// All seven counts go into one string in a fixed order, so one comparison checks them together and
// a mismatch prints the whole set.
std::string CountsText(const TableCounts& counts) {
  return "read " + std::to_string(counts.read) + ", added " + std::to_string(counts.added) +
         ", changed " + std::to_string(counts.changed) + ", unchanged " +
         std::to_string(counts.unchanged) + ", refused " + std::to_string(counts.refused) +
         ", passed over " + std::to_string(counts.passed_over) + ", deleted " +
         std::to_string(counts.deleted);
}

// Looks for section and table together, because the same table can be counted under several
// sections. "absent" keeps a table that was never counted apart from one whose counts are all
// zero.
std::string CountsOf(const RunAccount& account, const std::string& section,
                     const std::string& table) {
  for (const TableCounts& counts : account.Tables()) {
    if (counts.section == section && counts.table == table) return CountsText(counts);
  }
  return "absent";
}

// One line for each refusal, in the order the account holds them. An empty field leaves two spaces
// before the number, as in "Root [Null]  94", and the expected texts below rely on that.
std::string RefusalsText(const RunAccount& account) {
  std::string text;
  for (const RefusedRow& refusal : account.Refusals()) {
    text += refusal.table + " [" + refusal.key + "] " + refusal.field + " " +
            std::to_string(refusal.number) + "\n";
  }
  return text;
}

const std::string kLongName(60, 'x');  // longer than every name field it is offered to

// counts is compared for the one section and table named, but refusals with the whole list of the
// run. A fill whose rows are refused in some other section therefore fails its case too.
struct CountCase {
  const char* name;
  std::function<void(DataUpdateTest&)> fill;
  const char* section;
  const char* table;
  const char* counts;
  const char* refusals;  // table [key] field number, one a line
};

// In each case the outcomes add up to the rows read: for the laboratories 1 added + 1 changed + 1
// unchanged + 1 passed over = 4. A field left out of a written row adds a line to the refusals but
// nothing to refused.
const std::vector<CountCase> kCountCases = {
    {"laboratories: one new, one changed, one as it was, one without a name",
     [](DataUpdateTest& test) {
       InsertRows(test.Catalogue(), t::kLabos, {f::kNomLabo, f::kAdresseLabo, f::kImageLabo},
                  {{"Velmont", "Lyon", Value()}, {"Sorinel", "Rodez", Value(Bytes{1, 2})}});
       // Velmont changes by its address alone. Sorinel is unchanged because its picture holds
       // equal bytes, and the row without a name is passed over, not refused.
       InsertRows(test.Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo, f::kImageLabo},
                  {{"Velmont", "Villeurbanne", Value()},
                   {"Sorinel", "Rodez", Value(Bytes{1, 2})},
                   {"Herbier du Causse", "Millau", Value()},
                   {Value(), "sans nom", Value()}});
     },
     "Mise à jour des labos", "Labos",
     "read 4, added 1, changed 1, unchanged 1, refused 0, passed over 1, deleted 0", ""},
    {"roots: a present one left as it was, a new one, one whose name is too long, a Null key",
     [](DataUpdateTest& test) {
       InsertRow(test.Catalogue(), t::kRoot, {{f::kIndexRoot, 1}, {f::kNomRoot, "Catalogue"}});
       // Root 1 counts as unchanged although its name differs, since a root already present is not
       // rewritten. There are two refusal lines but refused is 1: root 3 is added without its
       // name, and only the Null key loses its row.
       InsertRows(test.Release(), t::kRoot, {f::kIndexRoot, f::kNomRoot, f::kType},
                  {{1, "Release", 1}, {2, "Nouvelle", 1}, {3, kLongName, 1}, {Value(), "?", 1}});
     },
     "Mise à jour des labos", "Root",
     "read 4, added 2, changed 0, unchanged 1, refused 1, passed over 0, deleted 0",
     // The long name is left out of a root still added; the Null key finds no row to write.
     "Root [3] NomRoot 3163\nRoot [Null]  94\n"},
    {"links: a present pair left as it was whatever its weight, a new pair",
     [](DataUpdateTest& test) {
       InsertRow(test.Catalogue(), t::kLiensRemLoc,
                 {{f::kIndexLoc, 1}, {f::kIndexRemede, 1}, {f::kCoef, 1}});
       // Three links are inserted but only two are read: the one whose kIndexLoc is 0 does not
       // enter the counts. The pair (1, 1) stays unchanged with weight 1 against the release's 3.
       InsertRows(test.Release(), t::kLiensRemLoc, {f::kIndexLoc, f::kIndexRemede, f::kCoef},
                  {{1, 1, 3}, {1, 2, 3}, {0, 5, 1}});
     },
     "Mise à jour des liens entre terrains et remèdes", "Liens Rem-Loc",
     "read 2, added 1, changed 0, unchanged 1, refused 0, passed over 0, deleted 0", ""},
    {"acupuncture points: a present point moved, one as it was, a new one",
     [](DataUpdateTest& test) {
       const std::vector<std::string> columns = {f::kIndexRemede, f::kIndexImageAcu, f::kAbcisse,
                                                 f::kOrdonnee,    f::kRayon,         f::kCouleur};
       InsertRows(test.Catalogue(), t::kPointsAcu, columns,
                  {{1, 1, 10, 10, 3, 255}, {1, 2, 20, 20, 3, 255}});
       // A point is matched by remedy and image together, as (1, 1) and (1, 2) share their remedy.
       // Unlike a link, a matched point is updated: the first moves from 10 to 12 and counts as
       // changed.
       InsertRows(test.Release(), t::kPointsAcu, columns,
                  {{1, 1, 12, 10, 3, 255}, {1, 2, 20, 20, 3, 255}, {2, 1, 5, 5, 2, 0}});
     },
     "Mise à jour des points d'acupuncture", "PointsAcu",
     "read 3, added 1, changed 1, unchanged 1, refused 0, passed over 0, deleted 0", ""},
    {"withdrawal: one remedy deleted, one the catalogue never held",
     [](DataUpdateTest& test) {
       InsertRows(test.Catalogue(), t::kRemedes, {f::kIndexRemede}, {{5}, {6}});
       // Remedy 5 is deleted and 7, not found, is passed over. Remedy 6 is not in the withdrawal
       // list, so it appears in no count.
       InsertRows(test.Release(), t::kRemedesSupprimer, {f::kIndexRemede}, {{5}, {7}});
     },
     "Suppression de remèdes périmés", "Remedes",
     "read 2, added 0, changed 0, unchanged 0, refused 0, passed over 1, deleted 1", ""},
    {"sub-groups: one in place serves its next symptoms, a refused one is tried for each",
     [](DataUpdateTest& test) {
       // A catalogue that requires a sub-group's name.
       test.Catalogue().Execute("DROP TABLE [Sous-groupe de symptomes]");
       test.Catalogue().Execute(
           "CREATE TABLE [Sous-groupe de symptomes] ([Index SousGroupeSymp] INT NOT NULL "
           "PRIMARY KEY, [Index GroupeSymp] INTEGER, [Nom SousGroupeSymp] VARCHAR(100) NOT NULL, "
           "IndexParent INTEGER DEFAULT 0)");
       InsertRows(test.Release(), t::kRoot, {f::kIndexRoot, f::kNomRoot}, {{25, "Questionnaire"}});
       InsertRows(test.Release(), t::kGroupeDeSymptomes,
                  {f::kIndexGroupeSymp, f::kNomGroupeSymp, f::kIndexRoot}, {{4, "Sommeil", 25}});
       InsertRows(test.Release(), t::kSousGroupeDeSymptomes,
                  {f::kIndexSousGroupeSymp, f::kIndexGroupeSymp, f::kNomSousGroupeSymp},
                  {{5, 4, "Endormissement"}, {7, 4, Value()}});
       // Symptoms 10 and 11 belong to sub-group 5, 12 and 13 to sub-group 7. Sub-group 5 is read
       // once and serves both of its symptoms, while 7, refused for its Null name, is read again
       // for the second: 1 + 2 = 3 read, 2 refused, with a refusal line each time.
       InsertRows(test.Release(), t::kSymptomes,
                  {f::kIndexSymptome, f::kNomSymptome, f::kIndexSousGroupeSymp},
                  {{10, "a", 5}, {12, "c", 7}, {11, "b", 5}, {13, "d", 7}});
     },
     "Mise à jour des questions et symptômes", "Sous-groupe de symptomes",
     "read 3, added 1, changed 0, unchanged 0, refused 2, passed over 0, deleted 0",
     "Sous-groupe de symptomes [7]  3314\n"
     "Sous-groupe de symptomes [7]  3314\n"},
    {"profiles: the same values are no change, a name too long is left out of a new one",
     [](DataUpdateTest& test) {
       const std::vector<std::string> columns = {f::kIndex,     f::kNomProfil, f::kAgeMin100,
                                                 f::kAgeMax100, f::kSexe,      f::kDetail,
                                                 f::kCommentaire};
       InsertRows(test.Catalogue(), t::kProfilNutri, columns,
                  {{1, "Enfant", 0, 1200, 1, "d", "c"}, {2, "Adulte", 1800, 6000, 2, "d", "c"}});
       // Profile 1 is identical, profile 2 differs only in its upper age, 6500 against 6000, and
       // profile 3 is added without its name of 70 characters. That gives a refusal line while
       // refused stays 0.
       InsertRows(test.Release(), t::kProfilNutri, columns,
                  {{1, "Enfant", 0, 1200, 1, "d", "c"},
                   {2, "Adulte", 1800, 6500, 2, "d", "c"},
                   {3, std::string(70, 'p'), 0, 100, 1, "d", "c"}});
     },
     "Profils de Nutrithérapie", "ProfilNutri",
     "read 3, added 1, changed 1, unchanged 1, refused 0, passed over 0, deleted 0",
     "ProfilNutri [3] NomProfil 3163\n"},
};

TEST(RunAccountCountsTest, EachTableCountsWhatItsRowsBecame) {
  for (const CountCase& test_case : kCountCases) {
    SCOPED_TRACE(test_case.name);
    // Each case gets its own installation, so neither rows nor counts pass from one to the next.
    FreshInstallation installation;
    test_case.fill(installation);
    // A run that fails ends the whole test, and the cases after it are not tried.
    ASSERT_TRUE(installation.Run());
    EXPECT_EQ(CountsOf(installation.account_, test_case.section, test_case.table),
              test_case.counts);
    EXPECT_EQ(RefusalsText(installation.account_), test_case.refusals);
    // Refused rows and fields are not a failure: the run went to its end.
    EXPECT_FALSE(installation.account_.Failure());
  }
}

TEST_F(DataUpdateTest, ASecondRunFindsEveryRowAsItWas) {
  InsertRows(Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo}, {{"Velmont", "Lyon"}});
  // The Null kIndexGroupeLoc must not make these rows count as changed on the second run.
  InsertRows(Release(), t::kLocalisations, {f::kIndexLoc, f::kIndexGroupeLoc, f::kNomLoc},
             {{4, Value(), "Foie"}, {5, Value(), "Rein"}});
  ASSERT_TRUE(Run());
  EXPECT_EQ(CountsOf(account_, "Mise à jour des terrains", "Localisations"),
            "read 2, added 2, changed 0, unchanged 0, refused 0, passed over 0, deleted 0");

  // The counts start afresh with each run: the laboratory reads 1 below, where a sum over both
  // runs would read 2.
  ASSERT_TRUE(Run());
  EXPECT_EQ(CountsOf(account_, "Mise à jour des labos", "Labos"),
            "read 1, added 0, changed 0, unchanged 1, refused 0, passed over 0, deleted 0");
  EXPECT_EQ(CountsOf(account_, "Mise à jour des terrains", "Localisations"),
            "read 2, added 0, changed 0, unchanged 2, refused 0, passed over 0, deleted 0");
}

TEST_F(DataUpdateTest, AValueTooLongForItsFieldNamesTheTableKeyFieldAndValue) {
  // 250 + 1 + 49 = 300 characters, more than the 200 that the account shows of a value.
  const std::string address = std::string(250, 'a') + "é" + std::string(49, 'b');
  InsertRows(Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo},
             {{"Velmont", "Lyon"}, {"Sorinel", address}});

  // A laboratory's address that is too long ends the run, unlike the names of new roots and
  // profiles, which are left out while the row is still added.
  EXPECT_EQ(RunEndingError(), errors::kFieldTooSmall);
  // Must hold before the failure is dereferenced on the next line.
  ASSERT_TRUE(account_.Failure());
  const RunFailure& failure = *account_.Failure();
  EXPECT_EQ(failure.section, "Mise à jour des labos");
  EXPECT_EQ(failure.table, "Labos");
  EXPECT_EQ(failure.key, "Sorinel");
  EXPECT_EQ(failure.field, "Adresse Labo");
  EXPECT_EQ(failure.value, std::string(200, 'a') + "…");
  EXPECT_EQ(failure.number, errors::kFieldTooSmall);
  EXPECT_FALSE(failure.description.empty());
  // Up to the point reached: the row before was written and counted.
  EXPECT_EQ(CountsOf(account_, "Mise à jour des labos", "Labos"),
            "read 2, added 1, changed 0, unchanged 0, refused 0, passed over 0, deleted 0");
}

TEST_F(DataUpdateTest, AValueTooLongForALevelAboveTheRowNamesThatLevel) {
  // The remedy's group is written by the remedies section before the remedy itself.
  InsertRow(Release(), t::kGroupeDeRemedes,
            {{f::kIndexGroupeRem, 7},
             {f::kNomGroupeRem, std::string(150, 'g')},
             {f::kIndexRoot, 1}});
  // The remedy's own values fit. Only the group it points to, 7, has a name that is too long, so a
  // failure naming remedy 12 would point the reader to the wrong row.
  InsertRow(Release(), t::kRemedes,
            {{f::kIndexRemede, 12}, {f::kIndexGroupeRem, 7}, {f::kNomRemede, "Arnica"}});

  EXPECT_EQ(RunEndingError(), errors::kFieldTooSmall);
  ASSERT_TRUE(account_.Failure());
  const RunFailure& failure = *account_.Failure();
  EXPECT_EQ(failure.section, "Mise à jour des remèdes");
  EXPECT_EQ(failure.table, "Groupe de remedes");
  EXPECT_EQ(failure.key, "7");
  EXPECT_EQ(failure.field, "Nom GroupeRem");
  // At 150 characters the value is below the limit of 200 and is shown whole, without the
  // ellipsis.
  EXPECT_EQ(failure.value, std::string(150, 'g'));
}

TEST_F(DataUpdateTest, AnErrorOutsideARowNamesItsSectionAndTable) {
  // The remedies' source is opened unguarded: a release without the table ends the run there.
  Release().Execute("DROP TABLE Remedes");
  // No row has been read at this point, so key and field stay empty, while the section and the
  // table are already known.
  EXPECT_EQ(RunEndingError(), errors::kTableNotFound);
  ASSERT_TRUE(account_.Failure());
  EXPECT_EQ(account_.Failure()->section, "Mise à jour des remèdes");
  EXPECT_EQ(account_.Failure()->table, "Remedes");
  EXPECT_EQ(account_.Failure()->key, "");
  EXPECT_EQ(account_.Failure()->field, "");
}

TEST(RunAccountTest, KeepsTheFirstRefusalsInDetailAndCountsTheRest) {
  RunAccount account;
  TableCounts& roots = account.Counts("Mise à jour des labos", "Root");
  // Count and Refuse are separate calls: the first raises the table's counter, the second records
  // the detail. Past the limit only the detail is dropped, so refused still reaches 1005.
  for (int i = 0; i < 1005; ++i) {
    roots.Count(RowOutcome::kRefused);
    account.Refuse(roots, std::to_string(i), "", 3022, "doublon");
  }
  EXPECT_EQ(account.Refusals().size(), RunAccount::kDetailedRefusals);
  // Keys 0 to 999 are the thousand kept in detail, which leaves 1005 - 1000 = 5 that are only
  // counted.
  EXPECT_EQ(account.Refusals().back().key, "999");
  EXPECT_EQ(account.RefusalsNotDetailed(), 5);
  EXPECT_EQ(roots.refused, 1005);
  // A table is found again, not made twice, and its counts stay where they were.
  EXPECT_EQ(&account.Counts("Mise à jour des labos", "Root"), &roots);
  // The section is part of what identifies an entry, so the same table under another section gets
  // counts of its own.
  account.Counts("Mise à jour des symptômes", "Root");
  EXPECT_EQ(account.Tables().size(), 2u);
}

TEST(RunAccountTest, NamesTheFirstRowsOfEachListCutAndCountsTheRest) {
  RunAccount account;
  EXPECT_TRUE(account.NoNamedChange());
  // Three more than the list keeps: the first kNamedRows names stay in the order given, and the
  // last three only raise not_named. Total() adds the two parts.
  for (std::size_t i = 0; i < RunAccount::kNamedRows + 3; ++i) {
    account.Name(NamedChange::kSymptomAdded, "symptôme " + std::to_string(i));
  }
  // The limit on the length of a name is separate from the limit on the number of names: this list
  // has a single entry, cut to kShownCharacters with an ellipsis added.
  account.Name(NamedChange::kRemedyWithdrawn, std::string(300, 'x'));

  const NamedRows& symptoms = account.Named(NamedChange::kSymptomAdded);
  EXPECT_EQ(symptoms.names.size(), RunAccount::kNamedRows);
  EXPECT_EQ(symptoms.names.front(), "symptôme 0");
  EXPECT_EQ(symptoms.not_named, 3);
  EXPECT_EQ(symptoms.Total(), static_cast<std::int64_t>(RunAccount::kNamedRows) + 3);
  EXPECT_EQ(account.Named(NamedChange::kRemedyWithdrawn).names,
            std::vector<std::string>{std::string(RunAccount::kShownCharacters, 'x') + "…"});
  // A kind of change that was never named can still be asked for and gives a total of 0.
  EXPECT_EQ(account.Named(NamedChange::kRemedyAdded).Total(), 0);
  EXPECT_FALSE(account.NoNamedChange());
}

TEST(RunAccountTest, KeepsTheFirstFailureOnly) {
  RunAccount account;
  account.Fail(RunFailure{.section = "s", .table = "Labos", .key = "k", .number = 3163});
  // This second failure has no table, so if it replaced the first, the table read below would be
  // empty.
  account.Fail(RunFailure{.section = "s", .number = 3163});
  ASSERT_TRUE(account.Failure());
  EXPECT_EQ(account.Failure()->table, "Labos");
}

TEST(CutTextTest, CutsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t characters;
    std::string expected;
  };
  // The ellipsis comes on top of the limit, and only when something was cut: "abc" at 3 stays as
  // it is, "abcd" becomes three letters and the mark. "ééé" at 2 keeps four bytes, as each letter
  // takes two. In "é\xff\xfe" the stray bytes are the second and third characters, so only the
  // last is dropped.
  const std::vector<Case> cases = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc…"},
      {"ééé", 2, "éé…"},
      {"é\xff\xfe", 2, "é\xff…"},  // a byte that starts no sequence is one character
      {"\xe2\x82", 1, "\xe2…"},       // a sequence cut short too
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutText(c.text, c.characters), c.expected) << c.text;
  }
}

TEST(AccountValueTextTest, ShowsEachKindOfValue) {
  EXPECT_EQ(AccountValueText(Value()), "Null");
  EXPECT_EQ(AccountValueText(Value(12)), "12");
  EXPECT_EQ(AccountValueText(Value(Bytes{1, 2, 3})), "<3 octets>");
  // Text is cut to the same 200 characters as the value of a failure, whereas bytes are shown only
  // by their number.
  EXPECT_EQ(AccountValueText(Value(std::string(300, 'z'))), std::string(200, 'z') + "…");
}

}  // namespace
}  // namespace kalimo::testing
