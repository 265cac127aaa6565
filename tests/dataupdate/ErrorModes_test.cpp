/*
 * Checks what becomes of an error thrown inside a Step: under kUnguarded it leaves Step, while
 * under kStepTolerant Step returns false and keeps the error's number and description, until a
 * later error takes their place or a Switch clears them.
 */
#include "dataupdate/ErrorModes.h"

#include <gtest/gtest.h>

#include "catalogue/EngineError.h"

namespace kalimo {
namespace {

TEST(ErrorModes, UnguardedLetsTheErrorLeave) {
  ErrorModes modes;
  modes.Switch(ErrorMode::kUnguarded);
  try {
    modes.Step([] { throw EngineError(3022, "doublon"); });
    FAIL() << "the error did not leave";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.Number(), 3022);
  }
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
  EXPECT_EQ(modes.Recorded()->number, 3314);
  EXPECT_EQ(modes.Recorded()->description, "valeur requise");
}

TEST(ErrorModes, SwitchingClearsTheRecordedError) {
  ErrorModes modes;
  // Switching to the mode already in force must clear the record as well, so the loop goes from
  // kStepTolerant to itself before it goes to kUnguarded.
  for (ErrorMode next : {ErrorMode::kStepTolerant, ErrorMode::kUnguarded}) {
    modes.Switch(ErrorMode::kStepTolerant);
    modes.Step([] { throw EngineError(3021, "aucun enregistrement"); });
    ASSERT_TRUE(modes.ErrorRecorded());
    modes.Switch(next);
    EXPECT_FALSE(modes.ErrorRecorded());
    EXPECT_EQ(modes.Current(), next);
  }
}

}  // namespace
}  // namespace kalimo
