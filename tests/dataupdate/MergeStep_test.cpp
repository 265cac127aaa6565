// The merge loop refuses a step description that means nothing before it
// opens anything, and runs each sound one as its variants say.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "DataUpdateFixture.h"
#include "TableDump.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "dataupdate/MergeStep.h"

namespace kalimo::testing {
namespace {

// A sound search step over a table neither database holds: opening it would
// raise 3078, so a refusal shows the description was checked first.
MergeStep SoundSearch() {
  MergeStep step;
  step.source_sql = "SELECT * FROM Absente ;";
  step.target_sql = step.source_sql;
  step.locate = LocateMode::kSearch;
  step.write = WriteMode::kAddOrUpdate;
  step.criterion = [](const Recordset&) { return std::string("[Cle]=1"); };
  return step;
}

MergeStep SoundLookup() {
  MergeStep step;
  step.source_sql = "SELECT * FROM Absente ;";
  step.locate = LocateMode::kLookup;
  step.write = WriteMode::kUpdateOnly;
  step.keyed_query = [](const Recordset&) { return Query{"SELECT * FROM Absente ;"}; };
  return step;
}

MergeStep SoundInsertAlways() {
  MergeStep step;
  step.source_sql = "SELECT * FROM Absente ;";
  step.target_sql = step.source_sql;
  step.locate = LocateMode::kInsertAlways;
  return step;
}

// Links written in bulk, in windows ordered by their key.
MergeStep SoundWindowedInsertAlways() {
  MergeStep step = SoundInsertAlways();
  step.rows = RowHandling::kStepTolerantRows;
  step.copied_fields = {{"Cle"}, {"Valeur"}};
  step.bulk = BulkWrite{{"Cle"}};
  return step;
}

struct Meaningless {
  const char* what;
  std::function<MergeStep()> make;
};

const Meaningless kMeaningless[] = {
    {"insert-always with a write mode",
     [] {
       MergeStep step = SoundInsertAlways();
       step.write = WriteMode::kAddOrUpdate;
       return step;
     }},
    {"search without a write mode",
     [] {
       MergeStep step = SoundSearch();
       step.write.reset();
       return step;
     }},
    {"search without a criterion",
     [] {
       MergeStep step = SoundSearch();
       step.criterion = nullptr;
       return step;
     }},
    {"search without a target query",
     [] {
       MergeStep step = SoundSearch();
       step.target_sql.clear();
       return step;
     }},
    {"search with a keyed query",
     [] {
       MergeStep step = SoundSearch();
       step.keyed_query = SoundLookup().keyed_query;
       return step;
     }},
    {"lookup without a keyed query",
     [] {
       MergeStep step = SoundLookup();
       step.keyed_query = nullptr;
       return step;
     }},
    {"lookup with a target query",
     [] {
       MergeStep step = SoundLookup();
       step.target_sql = "SELECT * FROM Absente ;";
       return step;
     }},
    {"lookup with its target opened first",
     [] {
       MergeStep step = SoundLookup();
       step.target_opened_first = true;
       return step;
     }},
    {"insert-always with a criterion",
     [] {
       MergeStep step = SoundInsertAlways();
       step.criterion = SoundSearch().criterion;
       return step;
     }},
    {"rejection hook on unguarded rows",
     [] {
       MergeStep step = SoundInsertAlways();
       step.on_rejected = [](DataUpdateRun&, Recordset&, const Recordset&) {
         return RowOutcome::kRefused;
       };
       return step;
     }},
    {"zero key passed over without a key field",
     [] {
       MergeStep step = SoundSearch();
       step.pass_over_zero_key = true;
       return step;
     }},
    {"count without its field",
     [] {
       MergeStep step = SoundSearch();
       step.count = CountQuery{"SELECT Count(*) AS N FROM Absente ;", ""};
       return step;
     }},
    {"search read in key windows",
     [] {
       MergeStep step = SoundSearch();
       step.bulk = BulkWrite{{"Cle"}};
       return step;
     }},
    {"insert-always with a prerequisite read in key windows",
     [] {
       MergeStep step = SoundWindowedInsertAlways();
       step.prerequisite = [](DataUpdateRun&, const Recordset&) { return Prerequisite::kWriteRow; };
       return step;
     }},
    {"bulk rows that are not step-tolerant",
     [] {
       MergeStep step = SoundWindowedInsertAlways();
       step.rows = RowHandling::kCancelOnRejection;
       return step;
     }},
    {"bulk writing without a key field",
     [] {
       MergeStep step = SoundWindowedInsertAlways();
       step.bulk = BulkWrite{};
       return step;
     }},
    {"no source query",
     [] {
       MergeStep step = SoundSearch();
       step.source_sql.clear();
       return step;
     }},
};

TEST_F(DataUpdateTest, AMeaninglessStepIsRefusedBeforeAnythingOpens) {
  ErrorModes modes;
  DataUpdateRun run{ui_, Catalogue(), Release(), modes};
  for (const Meaningless& c : kMeaningless) {
    const MergeStep step = c.make();
    EXPECT_TRUE(DescriptionFault(step).has_value()) << c.what;
    EXPECT_THROW(RunMergeStep(run, step), std::invalid_argument) << c.what;
  }
}

TEST_F(DataUpdateTest, ASoundStepIsRunAsDescribed) {
  ErrorModes modes;
  DataUpdateRun run{ui_, Catalogue(), Release(), modes};
  for (const MergeStep& step : {SoundSearch(), SoundLookup(), SoundInsertAlways(),
                                SoundWindowedInsertAlways()}) {
    EXPECT_EQ(DescriptionFault(step), std::nullopt);
    // Opened unguarded, the missing table raises the engine's error.
    EXPECT_THROW(RunMergeStep(run, step), EngineError);
  }
}

// ---- The loop's matrix: row handling x locate mode x write mode ----

// The catalogue's Article holds keys 1 and 2. The release offers, in this
// order: 1 (present, other values), 3 (missing), 4 (missing, a Valeur too long
// for its field: refused when set) and 5 (missing, a Note the catalogue's rule
// refuses at Update).
void PrepareArticles(Database& catalogue, Database& release) {
  catalogue.Execute(
      "CREATE TABLE Article (Cle INTEGER NOT NULL, Valeur VARCHAR(4), "
      "Note INTEGER CHECK (Note >= 0))");
  catalogue.Execute("CREATE UNIQUE INDEX ArticleCle ON Article (Cle)");
  catalogue.Execute("INSERT INTO Article VALUES (1, 'un', 1), (2, 'deux', 2)");
  release.Execute("CREATE TABLE Article (Cle INTEGER, Valeur TEXT, Note INTEGER)");
  release.Execute(
      "INSERT INTO Article VALUES (1, 'UN', 10), (3, 'tri', 3), (4, 'trop long', 4), (5, 'cinq', -1)");
}

MergeStep ArticleStep(RowHandling rows, LocateMode locate, std::optional<WriteMode> write) {
  MergeStep step;
  step.table = "Article";
  step.source_sql = "SELECT * FROM Article ;";
  step.locate = locate;
  step.write = write;
  step.rows = rows;
  step.key_field = "Cle";
  step.copied_fields = {{"Cle"}, {"Valeur"}, {"Note"}};
  switch (locate) {
    case LocateMode::kSearch:
      step.target_sql = step.source_sql;
      step.criterion = [](const Recordset& row) {
        return "[Cle]=" + std::to_string(row.Field("Cle").AsInteger());
      };
      break;
    case LocateMode::kLookup:
      step.keyed_query = [](const Recordset& row) {
        return Query{"SELECT * FROM Article WHERE Cle = ? ;", {row.Field("Cle")}};
      };
      break;
    case LocateMode::kInsertAlways:
      step.target_sql = step.source_sql;
      break;
  }
  return step;
}

std::string CountsLine(const TableCounts& counts) {
  return "read " + std::to_string(counts.read) + ", added " + std::to_string(counts.added) +
         ", changed " + std::to_string(counts.changed) + ", unchanged " +
         std::to_string(counts.unchanged) + ", refused " + std::to_string(counts.refused) +
         ", passed over " + std::to_string(counts.passed_over);
}

// The catalogue's Article after the step.
constexpr const char* kUntouched = "1 | 'un' | 1\n2 | 'deux' | 2\n";
constexpr const char* kChangedAndAdded = "1 | 'UN' | 10\n2 | 'deux' | 2\n3 | 'tri' | 3\n";
constexpr const char* kChangedAddedAndFieldLeftOut =
    "1 | 'UN' | 10\n2 | 'deux' | 2\n3 | 'tri' | 3\n4 | Null | 4\n";
constexpr const char* kAdded = "1 | 'un' | 1\n2 | 'deux' | 2\n3 | 'tri' | 3\n";
constexpr const char* kAddedAndFieldLeftOut =
    "1 | 'un' | 1\n2 | 'deux' | 2\n3 | 'tri' | 3\n4 | Null | 4\n";
constexpr const char* kChanged = "1 | 'UN' | 10\n2 | 'deux' | 2\n";

struct MatrixCase {
  RowHandling rows;
  LocateMode locate;
  std::optional<WriteMode> write;
  int ending_error;  // the engine error that ends the step, 0 when it completes
  const char* catalogue;
  const char* counts;
};

constexpr RowHandling kUnguardedRows = RowHandling::kUnguarded;
constexpr RowHandling kCancel = RowHandling::kCancelOnRejection;
constexpr RowHandling kTolerantRows = RowHandling::kStepTolerantRows;
constexpr RowHandling kTolerantFields = RowHandling::kStepTolerantFields;
constexpr LocateMode kSearch = LocateMode::kSearch;
constexpr LocateMode kLookup = LocateMode::kLookup;
constexpr LocateMode kInsert = LocateMode::kInsertAlways;
constexpr WriteMode kAddOrUpdate = WriteMode::kAddOrUpdate;
constexpr WriteMode kAddOnly = WriteMode::kAddOnly;
constexpr WriteMode kUpdateOnly = WriteMode::kUpdateOnly;
constexpr int kTooSmall = errors::kFieldTooSmall;
constexpr int kRule = errors::kValidationRule;
constexpr int kDuplicate = errors::kDuplicateKey;

const MatrixCase kMatrix[] = {
    // Unguarded rows: the first refusal, a field or an Update, ends the step.
    {kUnguardedRows, kSearch, kAddOrUpdate, kTooSmall, kChangedAndAdded,
     "read 3, added 1, changed 1, unchanged 0, refused 0, passed over 0"},
    {kUnguardedRows, kLookup, kAddOrUpdate, kTooSmall, kChangedAndAdded,
     "read 3, added 1, changed 1, unchanged 0, refused 0, passed over 0"},
    {kUnguardedRows, kSearch, kAddOnly, kTooSmall, kAdded,
     "read 3, added 1, changed 0, unchanged 1, refused 0, passed over 0"},
    {kUnguardedRows, kLookup, kAddOnly, kTooSmall, kAdded,
     "read 3, added 1, changed 0, unchanged 1, refused 0, passed over 0"},
    {kUnguardedRows, kSearch, kUpdateOnly, 0, kChanged,
     "read 4, added 0, changed 1, unchanged 0, refused 0, passed over 3"},
    {kUnguardedRows, kLookup, kUpdateOnly, 0, kChanged,
     "read 4, added 0, changed 1, unchanged 0, refused 0, passed over 3"},
    {kUnguardedRows, kInsert, std::nullopt, kDuplicate, kUntouched,
     "read 1, added 0, changed 0, unchanged 0, refused 0, passed over 0"},
    // Cancel on rejection: a refused Update is cancelled; a field still ends the step.
    {kCancel, kSearch, kAddOrUpdate, kTooSmall, kChangedAndAdded,
     "read 3, added 1, changed 1, unchanged 0, refused 0, passed over 0"},
    {kCancel, kLookup, kAddOrUpdate, kTooSmall, kChangedAndAdded,
     "read 3, added 1, changed 1, unchanged 0, refused 0, passed over 0"},
    {kCancel, kSearch, kAddOnly, kTooSmall, kAdded,
     "read 3, added 1, changed 0, unchanged 1, refused 0, passed over 0"},
    {kCancel, kLookup, kAddOnly, kTooSmall, kAdded,
     "read 3, added 1, changed 0, unchanged 1, refused 0, passed over 0"},
    {kCancel, kSearch, kUpdateOnly, 0, kChanged,
     "read 4, added 0, changed 1, unchanged 0, refused 0, passed over 3"},
    {kCancel, kLookup, kUpdateOnly, 0, kChanged,
     "read 4, added 0, changed 1, unchanged 0, refused 0, passed over 3"},
    {kCancel, kInsert, std::nullopt, kTooSmall, kAdded,
     "read 3, added 1, changed 0, unchanged 1, refused 0, passed over 0"},
    // Step-tolerant rows: a refused field is left out, a refused row cancelled.
    {kTolerantRows, kSearch, kAddOrUpdate, 0, kChangedAddedAndFieldLeftOut,
     "read 4, added 2, changed 1, unchanged 0, refused 1, passed over 0"},
    {kTolerantRows, kLookup, kAddOrUpdate, 0, kChangedAddedAndFieldLeftOut,
     "read 4, added 2, changed 1, unchanged 0, refused 1, passed over 0"},
    {kTolerantRows, kSearch, kAddOnly, 0, kAddedAndFieldLeftOut,
     "read 4, added 2, changed 0, unchanged 1, refused 1, passed over 0"},
    {kTolerantRows, kLookup, kAddOnly, 0, kAddedAndFieldLeftOut,
     "read 4, added 2, changed 0, unchanged 1, refused 1, passed over 0"},
    {kTolerantRows, kSearch, kUpdateOnly, 0, kChanged,
     "read 4, added 0, changed 1, unchanged 0, refused 0, passed over 3"},
    {kTolerantRows, kLookup, kUpdateOnly, 0, kChanged,
     "read 4, added 0, changed 1, unchanged 0, refused 0, passed over 3"},
    {kTolerantRows, kInsert, std::nullopt, 0, kAddedAndFieldLeftOut,
     "read 4, added 2, changed 0, unchanged 1, refused 1, passed over 0"},
    // Step-tolerant fields: a refused field is left out, the Update is unguarded.
    {kTolerantFields, kSearch, kAddOrUpdate, kRule, kChangedAddedAndFieldLeftOut,
     "read 4, added 2, changed 1, unchanged 0, refused 0, passed over 0"},
    {kTolerantFields, kLookup, kAddOrUpdate, kRule, kChangedAddedAndFieldLeftOut,
     "read 4, added 2, changed 1, unchanged 0, refused 0, passed over 0"},
    {kTolerantFields, kSearch, kAddOnly, kRule, kAddedAndFieldLeftOut,
     "read 4, added 2, changed 0, unchanged 1, refused 0, passed over 0"},
    {kTolerantFields, kLookup, kAddOnly, kRule, kAddedAndFieldLeftOut,
     "read 4, added 2, changed 0, unchanged 1, refused 0, passed over 0"},
    {kTolerantFields, kSearch, kUpdateOnly, 0, kChanged,
     "read 4, added 0, changed 1, unchanged 0, refused 0, passed over 3"},
    {kTolerantFields, kLookup, kUpdateOnly, 0, kChanged,
     "read 4, added 0, changed 1, unchanged 0, refused 0, passed over 3"},
    {kTolerantFields, kInsert, std::nullopt, kDuplicate, kUntouched,
     "read 1, added 0, changed 0, unchanged 0, refused 0, passed over 0"},
};

TEST(MergeStepMatrix, EachRowHandlingLocateAndWriteModeMergesAsDescribed) {
  for (std::size_t i = 0; i < std::size(kMatrix); ++i) {
    const MatrixCase& c = kMatrix[i];
    SCOPED_TRACE("case " + std::to_string(i));
    FreshInstallation test;
    PrepareArticles(test.Catalogue(), test.Release());
    const MergeStep step = ArticleStep(c.rows, c.locate, c.write);
    ASSERT_EQ(DescriptionFault(step), std::nullopt);
    ErrorModes modes;
    DataUpdateRun run{test.ui_, test.Catalogue(), test.Release(), modes};
    run.section = "Essai";
    int ending_error = 0;
    try {
      RunMergeStep(run, step);
    } catch (const EngineError& error) {
      ending_error = error.Number();
    }
    EXPECT_EQ(ending_error, c.ending_error);
    EXPECT_EQ(DumpTable(test.Catalogue(), "SELECT Cle, Valeur, Note FROM Article ORDER BY Cle"),
              c.catalogue);
    EXPECT_EQ(CountsLine(run.Counts("Article")), c.counts);
  }
}

}  // namespace
}  // namespace kalimo::testing
