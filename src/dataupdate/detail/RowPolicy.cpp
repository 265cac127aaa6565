#include "dataupdate/detail/RowPolicy.h"

#include "catalogue/EngineError.h"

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
  // The Update is unguarded: with nothing to write through, the keyed query's
  // own failure ends the data update, on the first row as on any other.
  void NotLocated(const ErrorModes& modes) const override {
    const RecordedError& error = modes.Recorded().value();
    throw EngineError(error.number, error.description);
  }

  // A key that could not be set (step-tolerant, so on the first row only)
  // would leave a row without a key: the row is not written.
  bool CopyFields(ErrorModes& modes, const MergeStep& step, Recordset& row,
                  const Recordset& source) const override {
    // Switched once only: switching again would clear an error a field recorded.
    bool tolerant = false;
    bool key_set = true;
    for (const CopiedField& field : step.copied_fields) {
      if (!tolerant && field.name != step.key_field) {
        modes.Switch(ErrorMode::kStepTolerant);
        tolerant = true;
      }
      const bool set = modes.Step([&] { CopyField(row, source, field); });
      if (field.name == step.key_field) key_set = set;
    }
    return key_set;
  }

  void Abandon(ErrorModes& modes, Recordset& row) const override {
    RowPolicy::Abandon(modes, row);
    modes.Switch(ErrorMode::kUnguarded);
  }

  void Finish(DataUpdateRun& run, const MergeStep&, Recordset& row,
              const Recordset&) const override {
    run.modes.Switch(ErrorMode::kUnguarded);
    row.Update();
  }
};

}  // namespace

void RowPolicy::Begin(ErrorModes&) const {}

void RowPolicy::NotLocated(const ErrorModes&) const {}

bool RowPolicy::CopyFields(ErrorModes& modes, const MergeStep& step, Recordset& row,
                           const Recordset& source) const {
  for (const CopiedField& field : step.copied_fields) {
    modes.Step([&] { CopyField(row, source, field); });
  }
  return true;
}

void RowPolicy::Abandon(ErrorModes& modes, Recordset& row) const {
  modes.Step([&] { row.CancelUpdate(); });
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
