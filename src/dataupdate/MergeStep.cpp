#include "dataupdate/MergeStep.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "dataupdate/detail/BulkMerge.h"
#include "dataupdate/detail/MergeLoop.h"
#include "dataupdate/detail/RowNaming.h"
#include "dataupdate/detail/RowPolicy.h"
#include "dataupdate/detail/StepProgress.h"
#include "dataupdate/detail/StepRecordsets.h"

namespace kalimo {
namespace {

using detail::StepRecordsets;

// The catalogue row a source row was located at.
struct LocatedRow {
  Recordset* target = nullptr;  // search and insert-always: the step's dynaset
  Recordset* keyed = nullptr;   // lookup: the row's own keyed dynaset
  bool present = false;

  Recordset& Row() { return keyed ? *keyed : *target; }
};

bool IsZeroKey(const Recordset& source, const std::string& field) {
  const Value key = source.Field(field);
  return !key.IsNull() && key.AsDouble() == 0;  // 0.5 is no zero key
}

Prerequisite Decide(DataUpdateRun& run, const MergeStep& step, const Recordset& source) {
  if (step.pass_over_zero_key && IsZeroKey(source, step.key_field)) return Prerequisite::kPassOver;
  if (step.prerequisite) return step.prerequisite(run, source);
  return Prerequisite::kWriteRow;
}

// The keyed dynaset of the source row: opened on the row's query; with the
// fast paths the last row's run again when its text is the same, as a new
// opening would find it without preparing its statements again.
Recordset& OpenKeyed(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets,
                     const Recordset& source) {
  const Query query = step.keyed_query(source);
  std::optional<Recordset>& keyed = recordsets.keyed;
  if (keyed && run.catalogue.FastPathsInForce().ReusesKeyedDynaset() &&
      recordsets.keyed_sql == query.sql) {
    try {
      keyed->Requery(query.parameters);
    } catch (const EngineError&) {
      keyed.reset();  // the next row opens its own, as the plain way does
      throw;
    }
    return *keyed;
  }
  keyed.reset();
  keyed.emplace(run.catalogue.OpenRecordset(query.sql, RecordsetType::kDynaset, query.parameters));
  recordsets.keyed_sql = query.sql;
  return *keyed;
}

// After the row: the plain way closes the row's keyed dynaset.
void CloseKeyed(DataUpdateRun& run, StepRecordsets& recordsets) {
  if (!recordsets.keyed || run.catalogue.FastPathsInForce().ReusesKeyedDynaset()) return;
  run.modes.Step([&] { recordsets.keyed->Close(); });
  recordsets.keyed.reset();
}

// Finds the catalogue row of `source`, in the mode in force; nothing when a
// failed step leaves no row to write through.
std::optional<LocatedRow> Locate(DataUpdateRun& run, const MergeStep& step,
                                 const detail::RowPolicy& policy, StepRecordsets& recordsets,
                                 const Recordset& source) {
  ErrorModes& modes = run.modes;
  Recordset* target = detail::TargetOf(recordsets);
  if (detail::OpensTarget(step) && target == nullptr) {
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
      modes.Step([&] { located.keyed = &OpenKeyed(run, step, recordsets, source); });
      if (located.keyed == nullptr) {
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

// The places of the copied fields in `recordset`; none for a field it lacks.
std::vector<std::optional<std::size_t>> PlacesIn(const MergeStep& step, const Recordset& recordset) {
  std::vector<std::optional<std::size_t>> places;
  places.reserve(step.copied_fields.size());
  for (const CopiedField& field : step.copied_fields) {
    try {
      places.emplace_back(recordset.FieldPosition(field.name));
    } catch (const EngineError&) {
      places.emplace_back();  // copied by its name, which raises as it always did
    }
  }
  return places;
}

// The copied fields' places in the source of the rows under way and in the
// target, found again only for a recordset of other fields than the last.
const detail::FieldPlaces& PlacesFor(const MergeStep& step, StepRecordsets& recordsets,
                                     const Recordset& source, const Recordset& target) {
  detail::FieldPlaces& places = recordsets.places;
  if (places.source_fields != source.FieldsIdentity()) {
    places.source = PlacesIn(step, source);
    places.source_fields = source.FieldsIdentity();
  }
  if (places.target_fields != target.FieldsIdentity()) {
    places.target = PlacesIn(step, target);
    places.target_fields = target.FieldsIdentity();
  }
  return places;
}

// What became of a row once it is located and its fields copied.
RowOutcome WriteLocatedRow(DataUpdateRun& run, const MergeStep& step,
                           const detail::RowPolicy& policy, LocatedRow& located,
                           StepRecordsets& recordsets, const Recordset& source,
                           detail::RowTrace& trace) {
  ErrorModes& modes = run.modes;
  Recordset& row = located.Row();
  if (!WritesRow(step, located.present)) {
    return located.present ? RowOutcome::kUnchanged : RowOutcome::kPassedOver;
  }
  if (located.present) trace.named_before = detail::NamedValuesBefore(step, row);
  const bool started = modes.Step([&] {
    if (located.present) {
      row.Edit();
    } else {
      row.AddNew();
    }
  });
  if (!started) trace.NoteFailure(modes);
  if (!policy.CopyFields(modes, step, row, source, PlacesFor(step, recordsets, source, row), trace)) {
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
RowOutcome WriteRow(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets,
                    const Recordset& source, detail::RowTrace& trace) {
  ErrorModes& modes = run.modes;
  const detail::RowPolicy& policy = detail::PolicyFor(step.rows);
  policy.Begin(modes);
  std::optional<LocatedRow> located = Locate(run, step, policy, recordsets, source);
  if (!located) {
    trace.NoteFailure(modes);
    return RowOutcome::kRefused;
  }
  const RowOutcome outcome = WriteLocatedRow(run, step, policy, *located, recordsets, source, trace);
  if (located->keyed != nullptr) CloseKeyed(run, recordsets);
  return outcome;
}

// The source row's key as the account shows it; both fields of a pair key.
std::string RowKeyText(const MergeStep& step, const Recordset& source) {
  if (step.key_field.empty()) return {};
  std::string key = SourceValueText(source, step.key_field);
  if (!step.second_key_field.empty()) key += ", " + SourceValueText(source, step.second_key_field);
  return key;
}

// Before a row is written: the counter shown, the row counted as read.
void BeginRow(DataUpdateRun& run, const MergeStep& step, TableCounts& counts) {
  detail::ShowProgress(run, step.progress);
  ++counts.read;
}

// The one count of a row's outcome; keeps a refused row, or a field refused in
// a written one, in detail.
void AccountRow(DataUpdateRun& run, TableCounts& counts, const MergeStep& step,
                const Recordset& source, RowOutcome outcome, const detail::RowTrace& trace) {
  counts.Count(outcome);
  detail::NameRow(run.account, step, source, outcome, trace.named_before);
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
                                const Recordset& source, StepRecordsets& recordsets) {
  detail::RowTrace trace;
  try {
    BeginRow(run, step, counts);
    switch (Decide(run, step, source)) {
      case Prerequisite::kWriteRow:
        AccountRow(run, counts, step, source, WriteRow(run, step, recordsets, source, trace), trace);
        return std::nullopt;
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
        detail::OpenTarget(run, step, recordsets);
      }
      break;
    case LocateMode::kSearch:
    case LocateMode::kLookup:
      break;
  }
}

// Between two rows: the outer mode again, and a commit now and then.
void EndRow(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  run.modes.Switch(step.outer_mode);
  if (run.RowDone()) RenewTarget(run, step, recordsets);
}

}  // namespace

namespace detail {

std::optional<StepEnd> MergeRows(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                                 Recordset& rows, StepRecordsets& recordsets) {
  while (!rows.Eof()) {
    if (const std::optional<StepEnd> end = MergeRow(run, step, counts, rows, recordsets)) {
      return end;
    }
    EndRow(run, step, recordsets);
    // A failed move would leave the loop on the same row for ever: it always ends the data update.
    rows.MoveNext();
  }
  return std::nullopt;
}

void AccountBulkTotals(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                       StepRecordsets& recordsets, std::size_t read, std::size_t added) {
  const auto count_rows = [&](std::size_t rows, RowOutcome outcome) {
    for (std::size_t row = 0; row < rows; ++row) {
      BeginRow(run, step, counts);
      counts.Count(outcome);
      EndRow(run, step, recordsets);
    }
  };
  added = std::min(added, read);
  count_rows(added, RowOutcome::kAdded);
  count_rows(read - added, RowOutcome::kUnchanged);
}

}  // namespace detail

namespace {

// The bulk way where the step and its table take it, the plain way otherwise.
StepEnd RunRows(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                StepRecordsets& recordsets) {
  if (const std::optional<StepEnd> end = detail::MergeInBulk(run, step, counts, recordsets)) {
    return *end;
  }
  return detail::MergeRows(run, step, counts, *recordsets.source, recordsets)
      .value_or(StepEnd::kCompleted);
}

}  // namespace

std::optional<Value> CopiedValue(const CopiedField& field, Value source_value) {
  if (!source_value.IsEmpty()) return source_value;
  switch (field.when_empty) {
    case EmptyValue::kCopied:
      return source_value;
    case EmptyValue::kNotWritten:
      return std::nullopt;
    case EmptyValue::kEmptyText:
      return Value(std::string());
    case EmptyValue::kZero:
      return Value(0);
  }
  return std::nullopt;  // not reached: the switch names every value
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
  if (detail::OpensTarget(step) && step.target_sql.empty()) return "no target query";
  if (step.locate != LocateMode::kInsertAlways && !step.write) return "no write mode";
  if (step.criterion && step.locate != LocateMode::kSearch) return "a criterion outside a search";
  if (step.keyed_query && step.locate != LocateMode::kLookup) {
    return "a keyed query outside a lookup";
  }
  if (step.on_rejected && step.rows != RowHandling::kStepTolerantRows) {
    return "a rejection hook on rows that are not step-tolerant";
  }
  if (step.bulk && (step.locate != LocateMode::kInsertAlways || step.prerequisite ||
                    step.on_rejected || step.pass_over_zero_key ||
                    step.rows != RowHandling::kStepTolerantRows)) {
    return "bulk writing where a row may depend on rows of other keys or be offered otherwise";
  }
  if (step.bulk && (step.copied_fields.empty() || step.bulk->key_fields.empty() ||
                    step.bulk->key_fields.size() > 2)) {
    return "bulk writing without copied fields or without one or two key fields";
  }
  if (step.bulk && step.names) return "names of rows written in bulk";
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
    if (const std::optional<StepEnd> end = detail::OpenRecordsets(run, step, recordsets)) {
      return *end;
    }
    // Found once for the whole step: the rows only add to it.
    TableCounts& counts = run.Counts(step.table);
    detail::StartProgress(run, step);
    const StepEnd end = RunRows(run, step, counts, recordsets);
    if (recordsets.keyed) recordsets.keyed->Close();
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
