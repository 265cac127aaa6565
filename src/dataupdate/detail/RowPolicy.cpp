#include "dataupdate/detail/RowPolicy.h"

namespace kalimo::detail {
namespace {

// A failing step ends the data update.
class UnguardedRows final : public RowPolicy {
 public:
  void Finish(DataUpdateRun& run, const MergeStep&, Recordset& row,
              const Recordset&) const override {
    run.modes.UpdateStep(row);
  }
};

// Only the Update is step-tolerant; a refused row is cancelled.
class CancelOnRejection final : public RowPolicy {
 public:
  void Finish(DataUpdateRun& run, const MergeStep&, Recordset& row,
              const Recordset&) const override {
    ErrorModes& modes = run.modes;
    modes.Switch(ErrorMode::kStepTolerant);
    modes.UpdateStep(row);
    if (modes.ErrorRecorded()) modes.Step([&] { row.CancelUpdate(); });
  }
};

// Every step step-tolerant; a refused row is cancelled, then handed to the
// step's rejection hook.
class StepTolerantRows final : public RowPolicy {
 public:
  void Begin(ErrorModes& modes) const override { modes.Switch(ErrorMode::kStepTolerant); }

  void Finish(DataUpdateRun& run, const MergeStep& step, Recordset& row,
              const Recordset& source) const override {
    ErrorModes& modes = run.modes;
    modes.UpdateStep(row);
    if (!modes.ErrorRecorded()) return;
    modes.Step([&] { row.CancelUpdate(); });
    modes.Clear();
    if (step.on_rejected) step.on_rejected(run, row, source);
  }
};

// The key is copied in the mode in force, every field after it step-tolerant
// (a value the catalogue cannot hold is left out), the Update unguarded.
class StepTolerantFields final : public RowPolicy {
 public:
  void CopyFields(ErrorModes& modes, const MergeStep& step, Recordset& row,
                  const Recordset& source) const override {
    // Switched once only: switching again would clear an error a field recorded.
    bool tolerant = false;
    for (const CopiedField& field : step.copied_fields) {
      if (!tolerant && field.name != step.key_field) {
        modes.Switch(ErrorMode::kStepTolerant);
        tolerant = true;
      }
      modes.Step([&] { CopyField(row, source, field); });
    }
  }

  void Finish(DataUpdateRun& run, const MergeStep&, Recordset& row,
              const Recordset&) const override {
    run.modes.Switch(ErrorMode::kUnguarded);
    row.Update();
  }
};

}  // namespace

void RowPolicy::Begin(ErrorModes&) const {}

void RowPolicy::CopyFields(ErrorModes& modes, const MergeStep& step, Recordset& row,
                           const Recordset& source) const {
  for (const CopiedField& field : step.copied_fields) {
    modes.Step([&] { CopyField(row, source, field); });
  }
}

const RowPolicy& PolicyFor(RowHandling rows) {
  static const UnguardedRows unguarded;
  static const CancelOnRejection cancel_on_rejection;
  static const StepTolerantRows step_tolerant_rows;
  static const StepTolerantFields step_tolerant_fields;
  switch (rows) {
    case RowHandling::kUnguarded:
      return unguarded;
    case RowHandling::kCancelOnRejection:
      return cancel_on_rejection;
    case RowHandling::kStepTolerantRows:
      return step_tolerant_rows;
    case RowHandling::kStepTolerantFields:
      return step_tolerant_fields;
  }
  return unguarded;  // not reached: the switch names every value
}

}  // namespace kalimo::detail
