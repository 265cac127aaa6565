// A whole update of the sample installation: the schema upgrade, then the data
// update, which carries every table of the release and stamps release 34.
#include <map>
#include <set>
#include <string>
#include <vector>
#include <sstream>

#include <gtest/gtest.h>

#include "SampleInstallationFixture.h"
#include "TableDump.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/Recordset.h"
#include "dataupdate/RunAccount.h"
#include "dataupdate/DataUpdate.h"
#include "sample/SampleContent.h"
#include "schema/SchemaUpgrade.h"
#include "RecordingUi.h"

namespace kalimo::testing {
namespace {

// Splits a dump into its distinct lines so that two tables can be compared by content. Order and
// repeats are lost, so a caller can ask whether a row is held but not how often.
std::set<std::string> Lines(const std::string& dump) {
  std::set<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

TEST(SampleRun, MergesEveryTableOfTheReleaseAndStampsTheRelease) {
  SampleInstallation sample;
  RecordingUi ui;
  // The schema upgrade comes first, as the data update then works on the upgraded catalogue. Both
  // are asserted, because the queries below mean nothing after a failed run.
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), ""));
  ASSERT_TRUE(RunDataUpdate({ui, sample.CataloguePath(), sample.ReleasePath(), ""}));
  EXPECT_TRUE(ui.Lines({"message", "beep"}).empty());

  Database catalogue = Engine::OpenDatabase(sample.CataloguePath(), {}, "; pwd=");
  Database release = Engine::OpenDatabase(sample.ReleasePath(), {}, "; pwd=");
  // One table to compare: the columns read from both databases, and the condition that picks the
  // release rows expected in the catalogue.
  struct Keys {
    const char* table;
    const char* columns;
    const char* carried;  // the release rows the update carries
  };
  const Keys merged[] = {
      {"Labos", "[Nom Labo]", "[Nom Labo] IS NOT NULL"},
      {"Root", "IndexRoot", "IndexRoot IS NOT NULL"},
      {"Remedes", "[Index Remede], [Nom Remede], [Nom Labo]",
       "[Index Remede] <> 0 AND [Index Remede] NOT IN (SELECT [Index Remede] FROM RemedesSupprimer)"},
      {"Symptomes", "[Index Symptome], [Nom Symptome], [Index SousGroupeSymp]",
       "[Index Symptome] <> 0"},
      {"Localisations", "[Index Loc], [Nom Loc]", "[Index Loc] <> 0"},
      {"[Liens Remede-Symptome]", "[Index Remede], [Index Symptome]",
       "[Index Remede] <> 0 AND [Index Symptome] <> 0"},
      {"[Liens Symp-Loc]", "[Index Loc], [Index Symptome]",
       "[Index Loc] <> 0 AND [Index Symptome] <> 0"},
      {"[Liens Rem-Loc]", "[Index Loc], [Index Remede]", "[Index Loc] <> 0 AND [Index Remede] <> 0"},
      {"PointsAcu", "[Index Remede], IndexImageAcu, Abcisse, Ordonnee, Rayon, Couleur",
       "IndexImageAcu IS NOT NULL"},
      {"PHOTOS", "PictureIndex, PictureName, Extension, Picture", "PictureIndex IS NOT NULL"},
      {"ProfilNutri", "[Index], NomProfil", "[Index] IS NOT NULL"},
  };
  for (const Keys& keys : merged) {
    SCOPED_TRACE(keys.table);
    const std::string select = std::string("SELECT ") + keys.columns + " FROM " + keys.table;
    // Only the release side is filtered by `carried`; the catalogue is read whole. Key 0 rows and
    // withdrawn remedies are thus not demanded of the catalogue.
    const std::set<std::string> wanted =
        Lines(DumpTable(release, select + " WHERE " + keys.carried + " ORDER BY 1"));
    const std::set<std::string> held = Lines(DumpTable(catalogue, select + " ORDER BY 1"));
    // Without this check an empty selection would let the loop below pass without comparing a
    // single row.
    EXPECT_FALSE(wanted.empty());
    // The check goes one way: each carried row must be in the catalogue with the same values in
    // the listed columns, while the catalogue may hold further rows of its own.
    for (const std::string& row : wanted) EXPECT_TRUE(held.count(row)) << row;
  }
  // An empty dump means neither remedy is left: not the one the catalogue alone held, nor the one
  // the release both carries and withdraws.
  EXPECT_EQ(DumpTable(catalogue, "SELECT [Index Remede] FROM Remedes WHERE [Index Remede] IN (" +
                                     std::to_string(sample::keys::kRemedeWithdrawnCatalogueOnly) +
                                     ", " +
                                     std::to_string(sample::keys::kRemedeWithdrawnAndCarried) + ")"),
            "");
  EXPECT_EQ(DumpTable(catalogue, "SELECT LastRemede, LastUpdate FROM Systeme"),
            std::to_string(sample::LastRemede(0)) + " | 34\n");
}

// The rows of a query, each as "value | value", keyed by their first value.
std::map<std::string, std::vector<std::string>> Rows(Database& database, const std::string& sql) {
  // A map sorts its keys as text, so "10" comes before "2". The tests only look keys up and count
  // them, which this order does not affect.
  std::map<std::string, std::vector<std::string>> rows;
  Recordset recordset = database.OpenRecordset(sql, RecordsetType::kSnapshot);
  for (; !recordset.Eof(); recordset.MoveNext()) {
    std::vector<std::string> values;
    // The number of columns is not asked for: fields are read from 0 upwards until FieldAt throws
    // an EngineError, which ends the row. The same function thus serves queries of one, two or
    // three columns.
    for (std::size_t i = 0;; ++i) {
      try {
        values.push_back(AccountValueText(recordset.FieldAt(i)));
      } catch (const EngineError&) {
        break;
      }
    }
    // A later row with the same first value would replace the earlier one, so the first column of
    // a query has to be a unique key wherever rows are counted.
    rows[values.front()] = values;
  }
  return rows;
}

// True when every name of `named` is one of `expected`, and the list counts them all.
void ExpectNames(const NamedRows& named, const std::multiset<std::string>& expected) {
  // The total is held against the size of the multiset, so two remedies of the same name count
  // twice.
  EXPECT_EQ(named.Total(), static_cast<std::int64_t>(expected.size()));
  EXPECT_FALSE(named.names.empty());
  for (const std::string& name : named.names) EXPECT_TRUE(expected.contains(name)) << name;
  // Only a list that left nothing out can be compared whole, repeats included. A shortened one is
  // held to the total and to the membership of each name.
  if (named.not_named == 0) {
    EXPECT_EQ(std::multiset<std::string>(named.names.begin(), named.names.end()), expected);
  }
}

TEST(SampleRun, TheAccountNamesWhatChangedAsTheCatalogueBeforeAndAfterShowIt) {
  // The generated rows besides the written ones: remedies moved to other
  // groups, and more new symptoms than a list names.
  SampleInstallation sample({.scale = 1});
  RecordingUi ui;
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), ""));
  const char* kRemedies = "SELECT [Index Remede], [Nom Remede], [Index GroupeRem] FROM Remedes "
                          "WHERE [Index Remede] <> 0";
  const char* kSymptoms = "SELECT [Index Symptome], [Nom Symptome] FROM Symptomes "
                          "WHERE [Index Symptome] <> 0";
  std::map<std::string, std::vector<std::string>> remedies_before;
  std::map<std::string, std::vector<std::string>> symptoms_before;
  {
    // The state before is read after the schema upgrade, so the differences found later come from
    // the data update alone. The block ends the life of this Database before the update opens the
    // same path.
    Database catalogue = Engine::OpenDatabase(sample.CataloguePath(), {}, "; pwd=");
    remedies_before = Rows(catalogue, kRemedies);
    symptoms_before = Rows(catalogue, kSymptoms);
  }
  RunAccount account;
  DataUpdateContext context{ui, sample.CataloguePath(), sample.ReleasePath(), ""};
  // The context keeps only a pointer, so the account is declared before it and outlives the run.
  context.account = &account;
  ASSERT_TRUE(RunDataUpdate(context));

  Database release = Engine::OpenDatabase(sample.ReleasePath(), {}, "; pwd=");
  Database catalogue = Engine::OpenDatabase(sample.CataloguePath(), {}, "; pwd=");
  const auto release_remedies = Rows(release, kRemedies);
  const auto withdrawn = Rows(release, "SELECT [Index Remede] FROM RemedesSupprimer");
  const auto remedies_after = Rows(catalogue, kRemedies);
  // Worked out from the databases alone, independently of the account. A new remedy that the
  // release also withdraws goes into both `added` and `gone`, which keeps the row count below
  // right: 10 rows before, 3 added and 2 gone, one of them just added, leave 11.
  std::multiset<std::string> added, gone, changed, new_symptoms;
  for (const auto& [key, row] : release_remedies) {
    if (!remedies_before.contains(key)) {
      added.insert(row[1]);
      continue;
    }
    const std::vector<std::string>& was = remedies_before.at(key);
    // Columns are key, name, group. A remedy held as (7, A, 3) and released as (7, B, 5) gives "A
    // → B (groupe 3 → 5)"; if only the group differs, the name stands once before the bracket.
    std::string text = was[1] == row[1] ? row[1] : was[1] + " → " + row[1];
    if (was[2] != row[2]) text += " (groupe " + was[2] + " → " + row[2] + ")";
    // The text is built for unchanged remedies too, so this test keeps them out of the list.
    if (was[1] != row[1] || was[2] != row[2]) changed.insert(text);
  }
  for (const auto& [key, row] : withdrawn) {
    // Named as the catalogue held it when it went: the release's name when it brought one.
    const bool carried = release_remedies.contains(key);
    // A withdrawn key found in neither database deletes nothing and must not be named.
    if (carried || remedies_before.contains(key)) {
      gone.insert(carried ? release_remedies.at(key)[1] : remedies_before.at(key)[1]);
    }
    EXPECT_FALSE(remedies_after.contains(key)) << key;
  }
  for (const auto& [key, row] : Rows(release, kSymptoms)) {
    if (!symptoms_before.contains(key)) new_symptoms.insert(row[1]);
  }
  // The catalogue after: every added row is there, but those withdrawn.
  EXPECT_EQ(remedies_after.size(), remedies_before.size() + added.size() - gone.size());
  // No symptoms are withdrawn in this count, so the table grows by exactly the keys it lacked.
  EXPECT_EQ(Rows(catalogue, kSymptoms).size(), symptoms_before.size() + new_symptoms.size());

  ExpectNames(account.Named(NamedChange::kRemedyAdded), added);
  ExpectNames(account.Named(NamedChange::kRemedyWithdrawn), gone);
  ExpectNames(account.Named(NamedChange::kRemedyRenamedOrMoved), changed);
  ExpectNames(account.Named(NamedChange::kSymptomAdded), new_symptoms);
}

}  // namespace
}  // namespace kalimo::testing
