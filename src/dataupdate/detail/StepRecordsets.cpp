/*
 * Opens the source and target of a merge step and turns a failed opening into the way the step
 * goes on or ends. OpenRecordsets picks the error handling from the step's opening mode; an empty
 * result means the loop may run, a StepEnd that it must not. The opened recordsets live in the
 * caller's StepRecordsets, which the loop goes on using.
 */
#include "dataupdate/detail/StepRecordsets.h"

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"

namespace kalimo::detail {
namespace {

void OpenBoth(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  if (step.target_opened_first) {
    OpenTarget(run, step, recordsets);
    OpenSource(run, step, recordsets);
  } else {
    OpenSource(run, step, recordsets);
    OpenTarget(run, step, recordsets);
  }
}

}  // namespace

bool OpensTarget(const MergeStep& step) { return step.locate != LocateMode::kLookup; }

// The pointer leads into the optional itself, so it holds only until the target is reset or opened
// again.
Recordset* TargetOf(StepRecordsets& recordsets) {
  return recordsets.target ? &*recordsets.target : nullptr;
}

void OpenSource(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  recordsets.source.emplace(run.release.OpenRecordset(step.source_sql, RecordsetType::kSnapshot));
}

void OpenTarget(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  if (!OpensTarget(step)) return;
  recordsets.target.emplace(run.catalogue.OpenRecordset(step.target_sql, RecordsetType::kDynaset));
}

std::optional<StepEnd> OpenRecordsets(DataUpdateRun& run, const MergeStep& step,
                                      StepRecordsets& recordsets) {
  ErrorModes& modes = run.modes;
  switch (step.openings) {
    case Openings::kUnguarded:
      modes.Switch(ErrorMode::kUnguarded);
      OpenBoth(run, step, recordsets);
      return std::nullopt;
    case Openings::kLeaveOutOnSourceFailure:
      modes.Switch(ErrorMode::kStepTolerant);
      if (!modes.Step([&] { OpenSource(run, step, recordsets); })) {
        modes.Switch(step.outer_mode);
        return StepEnd::kLeftOut;
      }
      // The outer mode comes back before the target is opened: only a source failure leaves the
      // step out here, and after a tolerated target failure TargetOf gives null.
      modes.Switch(step.outer_mode);
      modes.Step([&] { OpenTarget(run, step, recordsets); });
      return std::nullopt;
    case Openings::kLeaveOutOnFailure:
      modes.Switch(ErrorMode::kStepTolerant);
      if (!modes.Step([&] { OpenBoth(run, step, recordsets); })) {
        modes.Switch(step.outer_mode);
        return StepEnd::kLeftOut;
      }
      return std::nullopt;
    case Openings::kSkipToClosing:
      try {
        OpenBoth(run, step, recordsets);
      } catch (const EngineError& error) {
        // Errors that end the run pass through; after another one, a recordset opened before the
        // failure stays in `recordsets`.
        if (error.EndsRun()) throw;
        return StepEnd::kSkipToClosing;
      }
      return std::nullopt;
  }
  return std::nullopt;  // not reached: the switch names every value
}

}  // namespace kalimo::detail
