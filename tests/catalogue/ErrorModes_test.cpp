/*
 * Checks what becomes of an error raised inside a step under each of the two modes. Unguarded, it
 * reaches the caller; step-tolerant, the step returns false, the error is recorded and later steps
 * still run. Disk errors leave in the step-tolerant mode too, with nothing recorded. Step takes a
 * callable, UpdateStep a recordset with a pending row, and both must end the same way for the same
 * refusal, which the later tests check on a real catalogue with a duplicate key.
 */
#include "catalogue/ErrorModes.h"

#include <gtest/gtest.h>

#include "ErrorNumber.h"
#include "FailingVfs.h"
#include "TempDir.h"
#include "TestDatabases.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/EngineError.h"
#include "catalogue/Recordset.h"

namespace kalimo {
namespace {

TEST(ErrorModes, UnguardedLetsTheErrorLeave) {
  ErrorModes modes;
  modes.Switch(ErrorMode::kUnguarded);
  EXPECT_ENGINE_ERROR(modes.Step([] { throw EngineError(3022, "doublon"); }), 3022);
}

TEST(ErrorModes, StepTolerantRecordsTheLastErrorAndGoesOn) {
  ErrorModes modes;
  modes.Switch(ErrorMode::kStepTolerant);
  int steps_run = 0;
  EXPECT_FALSE(modes.Step([] { throw EngineError(3022, "doublon"); }));
  EXPECT_TRUE(modes.Step([&] { ++steps_run; }));
  EXPECT_FALSE(modes.Step([] { throw EngineError(3314, "valeur requise"); }));
  EXPECT_EQ(steps_run, 1);
  ASSERT_TRUE(modes.ErrorRecorded());
  // The later error replaces 3022, and the successful step between the two has not cleared
  // anything.
  EXPECT_EQ(modes.Recorded()->number, 3314);
  EXPECT_EQ(modes.Recorded()->description, "valeur requise");
}

TEST(ErrorModes, SwitchingClearsTheRecordedError) {
  ErrorModes modes;
  // The first pass switches to the mode already set, so the record must go even when the mode does
  // not change.
  for (ErrorMode next : {ErrorMode::kStepTolerant, ErrorMode::kUnguarded}) {
    modes.Switch(ErrorMode::kStepTolerant);
    modes.Step([] { throw EngineError(3021, "aucun enregistrement"); });
    ASSERT_TRUE(modes.ErrorRecorded());
    modes.Switch(next);
    EXPECT_FALSE(modes.ErrorRecorded());
    EXPECT_EQ(modes.Current(), next);
  }
}

TEST(ErrorModes, AFailingDiskLeavesAStepTolerantStep) {
  for (int number : {errors::kDiskFull, errors::kDiskError}) {
    SCOPED_TRACE(number);
    ErrorModes modes(ErrorMode::kStepTolerant);
    EXPECT_ENGINE_ERROR(modes.Step([&] { throw EngineError(number); }), number);
    EXPECT_FALSE(modes.ErrorRecorded());
  }
}

// A link the table already holds, offered again and pending in `links`.
void OfferHeldLink(Recordset& links) {
  // Update is left to the caller, who must also cancel the row once it is refused.
  links.AddNew();
  links.SetField(fields::kIndexRemede, 1);
  links.SetField(fields::kIndexSymptome, 1);
}

TEST(ErrorModes, UpdateStepRecordsARefusalAsACaughtOne) {
  testing::TempDir dir;
  Database catalogue = testing::MakeCatalogue(dir.File("Kalimo.mdb"));
  testing::InsertRows(catalogue, tables::kLiensRemedeSymptome,
                      {fields::kIndexRemede, fields::kIndexSymptome}, {{1, 1}});
  Recordset links = catalogue.OpenRecordset("SELECT * FROM [Liens Remede-Symptome]",
                                            RecordsetType::kDynaset);
  ErrorModes modes;
  modes.Switch(ErrorMode::kStepTolerant);
  OfferHeldLink(links);
  EXPECT_FALSE(modes.Step([&] { links.Update(); }));
  ASSERT_TRUE(modes.ErrorRecorded());
  // Copied, because Clear below drops the record that the second refusal is compared with.
  const RecordedError caught = *modes.Recorded();
  EXPECT_EQ(caught.number, errors::kDuplicateKey);

  modes.Clear();
  EXPECT_FALSE(modes.UpdateStep(links));  // the same row, still pending
  ASSERT_TRUE(modes.ErrorRecorded());
  EXPECT_EQ(modes.Recorded()->number, caught.number);
  EXPECT_EQ(modes.Recorded()->description, caught.description);
  links.CancelUpdate();

  // An accepted row leaves the recorded error as it was, as Step does.
  links.AddNew();
  links.SetField(fields::kIndexRemede, 1);
  links.SetField(fields::kIndexSymptome, 2);
  EXPECT_TRUE(modes.UpdateStep(links));
  ASSERT_TRUE(modes.ErrorRecorded());
  EXPECT_EQ(modes.Recorded()->number, errors::kDuplicateKey);
  // The row (1, 1) inserted at the start and the accepted (1, 2); the refused offers added
  // nothing.
  EXPECT_EQ(testing::CountRows(catalogue, tables::kLiensRemedeSymptome), 2);

  modes.Switch(ErrorMode::kUnguarded);
  OfferHeldLink(links);
  EXPECT_ENGINE_ERROR(modes.UpdateStep(links), errors::kDuplicateKey);
  links.CancelUpdate();

  // What the engine still raises instead of handing back is caught as usual.
  modes.Switch(ErrorMode::kStepTolerant);
  links.Close();
  EXPECT_FALSE(modes.UpdateStep(links));
  ASSERT_TRUE(modes.ErrorRecorded());
  EXPECT_EQ(modes.Recorded()->number, errors::kObjectInvalid);
}

// A row refused by a full disk is no refused row: UpdateStep raises it in
// either mode instead of recording it.
TEST(ErrorModes, UpdateStepRaisesAFullDisk) {
  testing::TempDir dir;
  // Declared outside the inner block, so the recordset and the catalogue are destroyed before it.
  testing::FailingVfs vfs;
  {
    Database catalogue = testing::MakeCatalogue(dir.File("Kalimo.mdb"));
    Recordset links = catalogue.OpenRecordset("SELECT * FROM [Liens Remede-Symptome]",
                                              RecordsetType::kDynaset);
    // Armed only now, so that building the catalogue and opening the recordset are not hit by the
    // fault.
    vfs.Arm(testing::Fault{.call = testing::FaultCall::kWrite, .nth = 1, .code = SQLITE_FULL,
                           .sticky = true});
    ErrorModes modes(ErrorMode::kStepTolerant);
    OfferHeldLink(links);
    EXPECT_ENGINE_ERROR(modes.UpdateStep(links), errors::kDiskFull);
    EXPECT_FALSE(modes.ErrorRecorded());
    // Shows that the error came from the injected fault and not from some other refusal.
    EXPECT_GT(vfs.Failures(), 0);
    // Disarmed first, so that cancelling and closing do not run into the fault.
    vfs.Disarm();
    links.CancelUpdate();
    links.Close();
  }
}

}  // namespace
}  // namespace kalimo
