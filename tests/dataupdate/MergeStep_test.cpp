// The merge loop refuses a step description that means nothing before it
// opens anything.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "DataUpdateFixture.h"
#include "catalogue/Engine.h"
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

}  // namespace
}  // namespace kalimo::testing
