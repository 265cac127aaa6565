#include "dataupdate/detail/RowPolicy.h"

#include "catalogue/EngineError.h"

namespace kalimo::detail {
namespace {

// A failing step ends the data update.
class UnguardedRows final : public RowPolicy {
 public:
  std::optional<RowOutcome> Finish(DataUpdateRun& run, const MergeStep&, Recordset& row,
                                   const Recordset&, RowTrace&) const override {
    run.modes.UpdateStep(row);
    return std::nullopt;
  }
};

// Only the Update is step-tolerant; a refused row is cancelled.
class CancelOnRejection final : public RowPolicy {
 public:
  std::optional<RowOutcome> Finish(DataUpdateRun& run, const MergeStep&, Recordset& row,
                                   const Recordset&, RowTrace& trace) const override {
    ErrorModes& modes = run.modes;
    modes.Switch(ErrorMode::kStepTolerant);
    if (modes.UpdateStep(row)) return std::nullopt;
    trace.NoteFailure(modes);
    modes.Step([&] { row.CancelUpdate(); });
    return RowOutcome::kRefused;
  }
};

// Every step step-tolerant; a refused row is cancelled, then handed to the
// step's rejection hook.
class StepTolerantRows final : public RowPolicy {
 public:
  void Begin(ErrorModes& modes) const override { modes.Switch(ErrorMode::kStepTolerant); }

  std::optional<RowOutcome> Finish(DataUpdateRun& run, const MergeStep& step, Recordset& row,
                                   const Recordset& source, RowTrace& trace) const override {
    ErrorModes& modes = run.modes;
    const bool written = modes.UpdateStep(row);
    if (!written) trace.NoteFailure(modes);
    // A field that failed before a written row also calls the hook.
    if (!modes.ErrorRecorded()) return std::nullopt;
    modes.Step([&] { row.CancelUpdate(); });
    modes.Clear();
    std::optional<RowOutcome> outcome;
    if (!written) outcome = RowOutcome::kRefused;
    if (step.on_rejected) {
      const RowOutcome hooked = step.on_rejected(run, row, source);
      if (!written) outcome = hooked;
    }
    return outcome;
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
                  const Recordset& source, const FieldPlaces& places, RowTrace& trace) const override {
    // Switched once only: switching again would clear an error a field recorded.
    bool tolerant = false;
    bool key_set = true;
    for (std::size_t i = 0; i < step.copied_fields.size(); ++i) {
      const CopiedField& field = step.copied_fields[i];
      if (!tolerant && field.name != step.key_field) {
        modes.Switch(ErrorMode::kStepTolerant);
        tolerant = true;
      }
      trace.field = &field.name;
      const bool set = modes.Step([&] { CopyFieldByPlace(row, source, field, places, i); });
      if (!set) trace.NoteFailure(modes, &field.name);
      if (field.name == step.key_field) key_set = set;
    }
    trace.field = nullptr;
    return key_set;
  }

  void Abandon(ErrorModes& modes, Recordset& row) const override {
    RowPolicy::Abandon(modes, row);
    modes.Switch(ErrorMode::kUnguarded);
  }

  std::optional<RowOutcome> Finish(DataUpdateRun& run, const MergeStep&, Recordset& row,
                                   const Recordset&, RowTrace&) const override {
    run.modes.Switch(ErrorMode::kUnguarded);
    row.Update();
    return std::nullopt;
  }
};

}  // namespace

void CopyFieldByPlace(Recordset& target, const Recordset& source, const CopiedField& field,
                      const FieldPlaces& places, std::size_t index) {
  const std::optional<std::size_t> source_at = places.source[index];
  std::optional<Value> value =
      CopiedValue(field, source_at ? source.FieldAt(*source_at) : source.Field(field.name));
  if (!value) return;
  if (const std::optional<std::size_t> target_at = places.target[index]) {
    target.SetFieldAt(*target_at, *value);
  } else {
    target.SetField(field.name, *value);
  }
}

void RowPolicy::Begin(ErrorModes&) const {}

void RowPolicy::NotLocated(const ErrorModes&) const {}

bool RowPolicy::CopyFields(ErrorModes& modes, const MergeStep& step, Recordset& row,
                           const Recordset& source, const FieldPlaces& places, RowTrace& trace) const {
  for (std::size_t i = 0; i < step.copied_fields.size(); ++i) {
    const CopiedField& field = step.copied_fields[i];
    trace.field = &field.name;
    if (!modes.Step([&] { CopyFieldByPlace(row, source, field, places, i); })) {
      trace.NoteFailure(modes, &field.name);
    }
  }
  trace.field = nullptr;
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
