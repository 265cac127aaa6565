#include "dataupdate/MergeStep.h"

#include <limits>
#include <stdexcept>

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "dataupdate/detail/RowPolicy.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

// The recordsets a step holds open for its whole loop.
struct StepRecordsets {
  std::optional<Recordset> source;  // the release's rows, as a snapshot
  std::optional<Recordset> target;  // the catalogue's dynaset; none in lookup mode
};

// The catalogue row a source row was located at.
struct LocatedRow {
  Recordset* target = nullptr;     // search and insert-always: the step's dynaset
  std::optional<Recordset> keyed;  // lookup: the row's own keyed dynaset
  bool present = false;

  Recordset& Row() { return keyed ? *keyed : *target; }
};

bool OpensTarget(const MergeStep& step) { return step.locate != LocateMode::kLookup; }

void OpenSource(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  if (step.source_order) {
    recordsets.source.emplace(run.release.OpenWindowedSnapshot(step.source_sql, *step.source_order));
  } else {
    recordsets.source.emplace(run.release.OpenRecordset(step.source_sql, RecordsetType::kSnapshot));
  }
}

void OpenTarget(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  if (!OpensTarget(step)) return;
  recordsets.target.emplace(run.catalogue.OpenRecordset(step.target_sql, RecordsetType::kDynaset));
}

void OpenBoth(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  if (step.target_opened_first) {
    OpenTarget(run, step, recordsets);
    OpenSource(run, step, recordsets);
  } else {
    OpenSource(run, step, recordsets);
    OpenTarget(run, step, recordsets);
  }
}

// Opens the source and the target in the step's opening mode; the end of the
// step when an opening failure ends it at once.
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
        if (error.IsDiskFailure()) throw;
        return StepEnd::kSkipToClosing;
      }
      return std::nullopt;
  }
  return std::nullopt;  // not reached: the switch names every value
}

std::int32_t ReadCount(Database& release, const CountQuery& count) {
  Recordset counter = release.OpenRecordset(count.sql, RecordsetType::kSnapshot);
  const std::int64_t total = counter.Field(count.alias).AsInteger();
  counter.Close();
  if (total < std::numeric_limits<std::int32_t>::min() ||
      total > std::numeric_limits<std::int32_t>::max()) {
    throw EngineError(errors::kNumericOverflow);
  }
  return static_cast<std::int32_t>(total);
}

// The total of the row counter, and the counter back to 0.
void StartProgress(DataUpdateRun& run, const MergeStep& step) {
  if (step.count) {
    run.modes.Switch(step.outer_mode);
    run.modes.Step([&] { run.row_total = ReadCount(run.release, *step.count); });
  }
  switch (step.progress) {
    case Progress::kRowCounter:
    case Progress::kRowCounterAndWindow:
    case Progress::kProfileNumber:
      run.row_number = 0;
      break;
    case Progress::kNone:
      break;
  }
}

void ShowProgress(DataUpdateRun& run, Progress progress) {
  switch (progress) {
    case Progress::kRowCounter:
    case Progress::kRowCounterAndWindow:
      ++run.row_number;
      run.ui.ShowRowCounter(run.row_number, run.row_total);
      if (progress == Progress::kRowCounterAndWindow) {
        run.ui.RepaintWindow();
        run.ui.ProcessPendingEvents();
      }
      break;
    case Progress::kProfileNumber:
      ++run.row_number;
      run.ui.SetLabel(Label::kStatus2, "Profil N° " + std::to_string(run.row_number));
      run.ui.RepaintLabel(Label::kStatus2);
      break;
    case Progress::kNone:
      break;
  }
}

bool IsZeroKey(const Recordset& source, const std::string& field) {
  const Value key = source.Field(field);
  return !key.IsNull() && key.AsDouble() == 0;  // 0.5 is no zero key
}

Prerequisite Decide(DataUpdateRun& run, const MergeStep& step, const Recordset& source) {
  if (step.pass_over_zero_key && IsZeroKey(source, step.key_field)) return Prerequisite::kPassOver;
  if (step.prerequisite) return step.prerequisite(run, source);
  return Prerequisite::kWriteRow;
}

// Finds the catalogue row of `source`, in the mode in force; nothing when a
// failed step leaves no row to write through.
std::optional<LocatedRow> Locate(DataUpdateRun& run, const MergeStep& step,
                                 const detail::RowPolicy& policy, Recordset* target,
                                 const Recordset& source) {
  ErrorModes& modes = run.modes;
  if (OpensTarget(step) && target == nullptr) {
    // The opening failed step-tolerant: using the missing dynaset is error 91.
    modes.Step([] { throw EngineError(errors::kObjectNotSet); });
    return std::nullopt;
  }
  LocatedRow located;
  located.target = target;
  switch (step.locate) {
    case LocateMode::kSearch:
      modes.Step([&] { target->MoveFirst(); });
      // After a failed search NoMatch still tells of the one before: writing
      // then would change another row, so the row is left unwritten.
      if (!modes.Step([&] { target->FindFirst(step.criterion(source)); })) return std::nullopt;
      located.present = !target->NoMatch();
      return located;
    case LocateMode::kLookup:
      modes.Step([&] {
        const Query query = step.keyed_query(source);
        located.keyed.emplace(run.catalogue.OpenRecordset(query.sql, RecordsetType::kDynaset,
                                                          query.parameters));
      });
      if (!located.keyed) {
        policy.NotLocated(modes);
        return std::nullopt;
      }
      located.present = !located.keyed->Eof();
      return located;
    case LocateMode::kInsertAlways:
      located.present = false;
      return located;
  }
  return std::nullopt;  // not reached: the switch names every value
}

bool WritesRow(const MergeStep& step, bool present) {
  // An insert-always step offers every row as new; the catalogue's indexes refuse a present key.
  switch (step.write.value_or(WriteMode::kAddOnly)) {
    case WriteMode::kAddOrUpdate:
      return true;
    case WriteMode::kAddOnly:
      return !present;
    case WriteMode::kUpdateOnly:
      return present;
  }
  return false;  // not reached: the switch names every value
}

// What became of a row once it is located and its fields copied.
RowOutcome WriteLocatedRow(DataUpdateRun& run, const MergeStep& step,
                           const detail::RowPolicy& policy, LocatedRow& located,
                           const Recordset& source, detail::RowTrace& trace) {
  ErrorModes& modes = run.modes;
  Recordset& row = located.Row();
  if (!WritesRow(step, located.present)) {
    return located.present ? RowOutcome::kUnchanged : RowOutcome::kPassedOver;
  }
  const bool started = modes.Step([&] {
    if (located.present) {
      row.Edit();
    } else {
      row.AddNew();
    }
  });
  if (!started) trace.NoteFailure(modes);
  if (!policy.CopyFields(modes, step, row, source, trace)) {
    policy.Abandon(modes, row);
    return RowOutcome::kRefused;
  }
  // Read before the Update, which ends the edit.
  const bool changes = located.present && row.EditChangesRow();
  const std::optional<RowOutcome> refused = policy.Finish(run, step, row, source, trace);
  if (refused) {
    // An insert-always step offers present rows too: the catalogue's key keeps them as they were.
    const bool present_key = step.locate == LocateMode::kInsertAlways && !step.on_rejected &&
                             trace.refusal && trace.refusal->number == errors::kDuplicateKey;
    return present_key ? RowOutcome::kUnchanged : *refused;
  }
  if (!located.present) return RowOutcome::kAdded;
  return changes ? RowOutcome::kChanged : RowOutcome::kUnchanged;
}

// One source row: locate, decide, copy, finish, in the modes of its policy.
RowOutcome WriteRow(DataUpdateRun& run, const MergeStep& step, Recordset* target,
                    const Recordset& source, detail::RowTrace& trace) {
  ErrorModes& modes = run.modes;
  const detail::RowPolicy& policy = detail::PolicyFor(step.rows);
  policy.Begin(modes);
  std::optional<LocatedRow> located = Locate(run, step, policy, target, source);
  if (!located) {
    trace.NoteFailure(modes);
    return RowOutcome::kRefused;
  }
  const RowOutcome outcome = WriteLocatedRow(run, step, policy, *located, source, trace);
  if (located->keyed) modes.Step([&] { located->keyed->Close(); });
  return outcome;
}

// The source row's key as the account shows it; both fields of a pair key.
std::string RowKeyText(const MergeStep& step, const Recordset& source) {
  if (step.key_field.empty()) return {};
  std::string key = SourceValueText(source, step.key_field);
  if (!step.second_key_field.empty()) key += ", " + SourceValueText(source, step.second_key_field);
  return key;
}

// Counts the row; keeps a refused row, or a field refused in a written one, in detail.
void AccountRow(DataUpdateRun& run, TableCounts& counts, const MergeStep& step,
                const Recordset& source, RowOutcome outcome, const detail::RowTrace& trace) {
  counts.Count(outcome);
  if (!trace.refusal) return;
  const bool refused_field_of_written_row =
      trace.refused_field != nullptr && outcome != RowOutcome::kPassedOver;
  if (outcome != RowOutcome::kRefused && !refused_field_of_written_row) return;
  run.account.Refuse(counts, RowKeyText(step, source),
                     trace.refused_field != nullptr ? *trace.refused_field : std::string(),
                     trace.refusal->number, trace.refusal->description);
}

// Keeps the row, field and value at which an error ends the data update.
void AccountFailure(DataUpdateRun& run, const TableCounts& counts, const MergeStep& step,
                    const Recordset& source, const detail::RowTrace& trace,
                    const EngineError& error) {
  RunFailure failure{.section = counts.section,
                     .table = counts.table,
                     .key = RowKeyText(step, source),
                     .number = error.Number(),
                     .description = error.Description()};
  if (trace.field != nullptr) {
    failure.field = *trace.field;
    failure.value = SourceValueText(source, *trace.field);
  }
  run.account.Fail(std::move(failure));
}

// One source row, counted. An error that ends the run leaves with its place kept.
std::optional<StepEnd> MergeRow(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                                StepRecordsets& recordsets) {
  const Recordset& source = *recordsets.source;
  detail::RowTrace trace;
  try {
    ShowProgress(run, step.progress);
    ++counts.read;
    switch (Decide(run, step, source)) {
      case Prerequisite::kWriteRow: {
        Recordset* target = recordsets.target ? &*recordsets.target : nullptr;
        AccountRow(run, counts, step, source, WriteRow(run, step, target, source, trace), trace);
        return std::nullopt;
      }
      case Prerequisite::kPassOver:
        counts.Count(RowOutcome::kPassedOver);
        return std::nullopt;
      case Prerequisite::kEndLoop:
        counts.Count(RowOutcome::kPassedOver);
        return StepEnd::kEndedByPrerequisite;
    }
  } catch (const EngineError& error) {
    AccountFailure(run, counts, step, source, trace, error);
    throw;
  }
  return std::nullopt;  // not reached: the switch names every value
}

// After a commit: a dynaset keeps every row added through it, so an
// insert-always step takes a fresh one on the committed table to keep the
// memory of a long step flat.
void RenewTarget(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  switch (step.locate) {
    case LocateMode::kInsertAlways:
      if (recordsets.target) {
        recordsets.target->Close();
        recordsets.target.reset();
        OpenTarget(run, step, recordsets);
      }
      break;
    case LocateMode::kSearch:
    case LocateMode::kLookup:
      break;
  }
}

StepEnd RunRows(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                StepRecordsets& recordsets) {
  Recordset& rows = *recordsets.source;
  while (!rows.Eof()) {
    if (const std::optional<StepEnd> end = MergeRow(run, step, counts, recordsets)) return *end;
    run.modes.Switch(step.outer_mode);
    if (run.RowDone()) RenewTarget(run, step, recordsets);
    // A failed move would leave the loop on the same row for ever: it always ends the data update.
    rows.MoveNext();
  }
  return StepEnd::kCompleted;
}

}  // namespace

void CopyField(Recordset& target, const Recordset& source, const CopiedField& field) {
  const Value value = source.Field(field.name);
  if (!value.IsEmpty()) {
    target.SetField(field.name, value);
    return;
  }
  switch (field.when_empty) {
    case EmptyValue::kCopied:
      target.SetField(field.name, value);
      break;
    case EmptyValue::kNotWritten:
      break;
    case EmptyValue::kEmptyText:
      target.SetField(field.name, Value(std::string()));
      break;
    case EmptyValue::kZero:
      target.SetField(field.name, Value(0));
      break;
  }
}

void SetFieldOf(DataUpdateRun& run, Recordset& row, std::string_view table, const Value& key,
                const std::string& field, const Value& value) {
  try {
    row.SetField(field, value);
  } catch (const EngineError& error) {
    run.account.Fail(RunFailure{.section = std::string(run.section),
                                .table = std::string(table),
                                .key = AccountValueText(key),
                                .field = field,
                                .value = AccountValueText(value),
                                .number = error.Number(),
                                .description = error.Description()});
    throw;
  }
}

RowOutcome PendingOutcome(const Recordset& row, bool adding) {
  if (adding) return RowOutcome::kAdded;
  return row.EditChangesRow() ? RowOutcome::kChanged : RowOutcome::kUnchanged;
}

std::optional<std::string> DescriptionFault(const MergeStep& step) {
  if (step.source_sql.empty()) return "no source query";
  switch (step.locate) {
    case LocateMode::kSearch:
      if (!step.criterion) return "a search without a criterion";
      break;
    case LocateMode::kLookup:
      if (!step.keyed_query) return "a lookup without a keyed query";
      if (!step.target_sql.empty() || step.target_opened_first) {
        return "a lookup opens no target query";
      }
      break;
    case LocateMode::kInsertAlways:
      if (step.write) return "an insert-always step offers every row as new: no write mode";
      break;
  }
  if (OpensTarget(step) && step.target_sql.empty()) return "no target query";
  if (step.locate != LocateMode::kInsertAlways && !step.write) return "no write mode";
  if (step.criterion && step.locate != LocateMode::kSearch) return "a criterion outside a search";
  if (step.keyed_query && step.locate != LocateMode::kLookup) {
    return "a keyed query outside a lookup";
  }
  if (step.on_rejected && step.rows != RowHandling::kStepTolerantRows) {
    return "a rejection hook on rows that are not step-tolerant";
  }
  if (step.source_order && (step.locate != LocateMode::kInsertAlways || step.prerequisite ||
                            step.on_rejected)) {
    return "a source read out of order where a row may depend on rows of other keys";
  }
  if (step.pass_over_zero_key && step.key_field.empty()) return "a zero key without a key field";
  if (step.count && step.count->alias.empty()) return "a count without its field";
  return std::nullopt;
}

StepEnd RunMergeStep(DataUpdateRun& run, const MergeStep& step) {
  if (const std::optional<std::string> fault = DescriptionFault(step)) {
    throw std::invalid_argument("merge step: " + *fault);
  }
  try {
    StepRecordsets recordsets;
    if (const std::optional<StepEnd> end = OpenRecordsets(run, step, recordsets)) return *end;
    // Found once for the whole step: the rows only add to it.
    TableCounts& counts = run.Counts(step.table);
    StartProgress(run, step);
    const StepEnd end = RunRows(run, step, counts, recordsets);
    if (recordsets.target) recordsets.target->Close();
    recordsets.source->Close();
    return end;
  } catch (const EngineError& error) {
    // Outside a row (an opening, the count, a commit): the table is the place.
    run.account.Fail(RunFailure{.section = std::string(run.section),
                                .table = step.table,
                                .number = error.Number(),
                                .description = error.Description()});
    throw;
  }
}

}  // namespace kalimo
