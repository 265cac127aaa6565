#include "dataupdate/MergeStep.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "catalogue/HeldRows.h"
#include "catalogue/TableDef.h"
#include "dataupdate/detail/KeyOrder.h"
#include "dataupdate/detail/RowNaming.h"
#include "dataupdate/detail/RowPolicy.h"
#include "dataupdate/detail/SortedRuns.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

// The recordsets a step holds open for its whole loop.
struct StepRecordsets {
  std::optional<Recordset> source;  // the release's rows, as a snapshot
  std::optional<Recordset> target;  // the catalogue's dynaset; none in lookup mode
  // Lookup: the row's keyed dynaset; with the fast paths it stays open after
  // its row, to be run again for the next row of the same text (keyed_sql).
  std::optional<Recordset> keyed;
  std::string keyed_sql;
  detail::FieldPlaces places;
};

// The catalogue row a source row was located at.
struct LocatedRow {
  Recordset* target = nullptr;  // search and insert-always: the step's dynaset
  Recordset* keyed = nullptr;   // lookup: the row's own keyed dynaset
  bool present = false;

  Recordset& Row() { return keyed ? *keyed : *target; }
};

bool OpensTarget(const MergeStep& step) { return step.locate != LocateMode::kLookup; }

void OpenSource(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  recordsets.source.emplace(run.release.OpenRecordset(step.source_sql, RecordsetType::kSnapshot));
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
        if (error.EndsRun()) throw;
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

Recordset* TargetOf(StepRecordsets& recordsets) {
  return recordsets.target ? &*recordsets.target : nullptr;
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
  Recordset* target = TargetOf(recordsets);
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
  ShowProgress(run, step.progress);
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
        OpenTarget(run, step, recordsets);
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

// Every row of `rows`, one by one, to its end.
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

// --- rows written in bulk -------------------------------------------------------------

// What a window holds of each source row (the copied fields, then the key
// fields the account names) and where the copied and key fields are among them.
struct WindowLayout {
  std::vector<std::string> held;
  std::vector<std::size_t> copied_at;
  std::vector<std::string> copied;  // the copied fields' names, in their order
  std::vector<std::size_t> key_at;  // the bulk key fields

  explicit WindowLayout(const MergeStep& step) {
    for (const CopiedField& field : step.copied_fields) {
      copied.push_back(field.name);
      copied_at.push_back(Hold(field.name));
    }
    if (!step.key_field.empty()) Hold(step.key_field);
    if (!step.second_key_field.empty()) Hold(step.second_key_field);
    for (const std::string& key : step.bulk->key_fields) key_at.push_back(Hold(key));
  }

  std::size_t Hold(const std::string& name) {
    const auto found = std::find(held.begin(), held.end(), name);
    if (found != held.end()) return static_cast<std::size_t>(found - held.begin());
    held.push_back(name);
    return held.size() - 1;
  }
};

// Rows read ahead from the source in its order, and the failed move that ended
// them: it is raised once they have been merged, as it would have been after them.
struct Window {
  std::vector<Value> held;  // the layout's held fields of each row, one row after the other
  std::size_t rows = 0;
  std::optional<EngineError> failed_move;
};

// The memory a held value takes, roughly.
std::size_t HeldBytes(const Value& value) {
  std::size_t bytes = sizeof(Value);
  if (value.IsText()) bytes += value.AsText().size();
  if (value.IsBytes()) bytes += value.AsBytes().size();
  return bytes;
}

// At most `max_rows` rows, and no more than about 16 MB of values: a release
// of long texts does not make the window grow with them.
constexpr std::size_t kWindowBytes = std::size_t{16} << 20;

// The rows of the source already written by a sorted pass (see MergeSorted),
// by their place in the source's order: the rest of the step passes them over.
struct WrittenRows {
  std::vector<bool> written;
  std::uint64_t place = 0;  // of the source's current row

  // True when the current row was written; moves the place on.
  bool TakeNext() {
    const bool taken = place < written.size() && written[place];
    ++place;
    return taken;
  }
};

Window ReadWindow(Recordset& source, const WindowLayout& layout, std::size_t max_rows,
                  WrittenRows* passed = nullptr) {
  Window window;
  std::size_t bytes = 0;
  std::vector<std::size_t> positions;
  if (!source.Eof()) {
    for (const std::string& name : layout.held) positions.push_back(source.FieldPosition(name));
  }
  while (window.rows < max_rows && bytes < kWindowBytes && !source.Eof()) {
    if (passed == nullptr || !passed->TakeNext()) {
      for (const std::size_t position : positions) {
        window.held.push_back(source.FieldAt(position));
        bytes += HeldBytes(window.held.back());
      }
      ++window.rows;
    }
    try {
      source.MoveNext();
    } catch (EngineError& error) {
      window.failed_move = std::move(error);
      break;
    }
  }
  return window;
}

// The values the copied fields take for the rows at `rows`, one after the
// other; nothing when a row would leave a field unwritten, which a statement of
// fixed columns cannot do.
std::optional<std::vector<Value>> ChunkValues(const MergeStep& step, const WindowLayout& layout,
                                              const Window& window, std::span<const std::size_t> rows) {
  std::vector<Value> values;
  values.reserve(rows.size() * layout.copied.size());
  for (std::size_t row : rows) {
    const Value* held = &window.held[row * layout.held.size()];
    for (std::size_t i = 0; i < layout.copied.size(); ++i) {
      std::optional<Value> value = CopiedValue(step.copied_fields[i], held[layout.copied_at[i]]);
      if (!value) return std::nullopt;
      values.push_back(std::move(*value));
    }
  }
  return values;
}

// Undoes the window's writes unless it is kept: on a refusal, and on an error
// that leaves (a failure that lost the transaction took the savepoint with it).
class WindowSavepoint {
 public:
  explicit WindowSavepoint(Database& catalogue) : catalogue_(catalogue) { catalogue_.BeginTrans(); }
  WindowSavepoint(const WindowSavepoint&) = delete;
  WindowSavepoint& operator=(const WindowSavepoint&) = delete;
  ~WindowSavepoint() {
    if (!open_) return;
    try {
      if (catalogue_.InTransaction()) catalogue_.Rollback();
    } catch (...) {
      // Never throw from a destructor; the error that left is the one to tell.
    }
  }

  void Keep() {
    open_ = false;
    catalogue_.CommitTrans();
  }
  void Undo() {
    open_ = false;
    catalogue_.Rollback();
  }

 private:
  Database& catalogue_;
  bool open_ = true;
};

// Adds the whole window in key order, a chunk at a time: the rows added, or
// nothing when the catalogue would refuse any part of it (then nothing is
// written). A failing disk is raised at once.
std::optional<std::size_t> AddWindow(DataUpdateRun& run, const MergeStep& step,
                                     const WindowLayout& layout, Recordset& target,
                                     const Window& window) {
  std::vector<std::size_t> order;
  if (std::optional<std::vector<std::size_t>> keyed =
          detail::KeyOrder(window.held, layout.held.size(), layout.key_at, window.rows)) {
    order = std::move(*keyed);
  } else {
    order.resize(window.rows);
    for (std::size_t row = 0; row < window.rows; ++row) order[row] = row;
  }
  WindowSavepoint savepoint(run.catalogue);
  std::size_t added = 0;
  const std::size_t chunk_rows = std::max<std::size_t>(run.tuning.rows_per_chunk, 1);
  for (std::size_t first = 0; first < order.size(); first += chunk_rows) {
    const std::span<const std::size_t> rows(order.data() + first,
                                            std::min(chunk_rows, order.size() - first));
    std::optional<std::vector<Value>> values = ChunkValues(step, layout, window, rows);
    std::optional<std::size_t> chunk_added;
    if (values) chunk_added = target.TryAddRows(layout.copied, *values);
    if (!chunk_added) {
      savepoint.Undo();
      return std::nullopt;
    }
    added += *chunk_added;
  }
  savepoint.Keep();
  return added;
}

// True when the catalogue's table lets a bulk step write in key order and in
// chunks with the rows, counts and refusals of the plain way (see
// FastPaths::WritesInKeyOrder).
bool TableTakesBulk(DataUpdateRun& run, const MergeStep& step) {
  if (!step.bulk) return false;
  try {
    const TableFacts facts = run.catalogue.TableDefs(step.table).Facts();
    return run.catalogue.FastPathsInForce().WritesInKeyOrder(facts, step.bulk->key_fields);
  } catch (const EngineError& error) {
    if (error.EndsRun()) throw;
    return false;  // the plain way meets the fault itself
  }
}

// True when the source has every field the layout holds: a row that lacks one
// is refused the plain way.
bool SourceHolds(const Recordset& source, const WindowLayout& layout) {
  if (source.Eof()) return true;
  try {
    for (const std::string& name : layout.held) source.Field(name);
  } catch (const EngineError& error) {
    if (error.EndsRun()) throw;
    return false;
  }
  return true;
}

// Every row of the source, a window at a time: a window the catalogue takes
// whole is counted row by row as the plain way would count it; any other goes
// the plain way, in the source's order.
std::optional<StepEnd> MergeWindows(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                                    StepRecordsets& recordsets, WrittenRows* passed = nullptr) {
  Recordset& source = *recordsets.source;
  const WindowLayout layout(step);
  if (!SourceHolds(source, layout)) return MergeRows(run, step, counts, source, recordsets);
  while (!source.Eof()) {
    Window window = ReadWindow(source, layout, run.tuning.rows_per_window, passed);
    std::optional<std::size_t> added;
    if (Recordset* target = TargetOf(recordsets)) added = AddWindow(run, step, layout, *target, window);
    if (added) {
      for (std::size_t row = 0; row < window.rows; ++row) {
        BeginRow(run, step, counts);
        AccountRow(run, counts, step, source, row < *added ? RowOutcome::kAdded : RowOutcome::kUnchanged,
                   detail::RowTrace{});
        EndRow(run, step, recordsets);
      }
    } else {
      Recordset held = HoldRows(layout.held, std::move(window.held));
      if (const std::optional<StepEnd> end = MergeRows(run, step, counts, held, recordsets)) {
        return end;
      }
    }
    if (window.failed_move) throw *window.failed_move;
  }
  return std::nullopt;
}

// The source from its first row again.
void ReopenSource(DataUpdateRun& run, const MergeStep& step, StepRecordsets& recordsets) {
  recordsets.source->Close();
  recordsets.source.reset();
  OpenSource(run, step, recordsets);
}

// The next `chunk_rows` rows of the runs, their values one row after the other
// and their places in the source's order.
struct SortedChunk {
  std::vector<Value> held;
  std::vector<std::uint64_t> places;
};

SortedChunk NextChunk(detail::SortedRuns& runs, std::size_t held_fields, std::size_t chunk_rows) {
  SortedChunk chunk;
  chunk.held.reserve(chunk_rows * held_fields);
  std::vector<Value> row;
  std::uint64_t place = 0;
  while (chunk.places.size() < chunk_rows && runs.Next(row, place)) {
    for (Value& value : row) chunk.held.push_back(std::move(value));
    chunk.places.push_back(place);
  }
  return chunk;
}

// Every row of the source in the catalogue's key order, the whole table sorted
// first (its rows of equal key in the source's order), so that the catalogue's
// index is written in one sweep instead of once a window. Nothing is written
// before every row has been read: a key that is no whole number sends the step
// the windows' way from its first row. From the first chunk the catalogue
// would refuse in any part, the rows not yet written go the windows' way in
// the source's order, so every refusal is met in that order.
std::optional<StepEnd> MergeSorted(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                                   StepRecordsets& recordsets) {
  const WindowLayout layout(step);
  if (TargetOf(recordsets) == nullptr || !SourceHolds(*recordsets.source, layout)) {
    return MergeWindows(run, step, counts, recordsets);
  }
  detail::SortedRuns runs(layout.held.size(), layout.key_at);
  std::optional<EngineError> failed_move;
  while (!recordsets.source->Eof() && !failed_move) {
    Window window = ReadWindow(*recordsets.source, layout, run.tuning.rows_per_window);
    failed_move = std::move(window.failed_move);
    if (!runs.AddRun(window.held, window.rows)) {
      ReopenSource(run, step, recordsets);
      return MergeWindows(run, step, counts, recordsets);
    }
  }
  WrittenRows passed{std::vector<bool>(runs.Rows())};
  const std::size_t chunk_rows = std::max<std::size_t>(run.tuning.rows_per_chunk, 1);
  for (;;) {
    SortedChunk chunk = NextChunk(runs, layout.held.size(), chunk_rows);
    if (chunk.places.empty()) break;
    std::vector<std::size_t> rows(chunk.places.size());
    for (std::size_t row = 0; row < rows.size(); ++row) rows[row] = row;
    const Window held{std::move(chunk.held), rows.size(), std::nullopt};
    std::optional<std::size_t> added;
    if (std::optional<std::vector<Value>> values = ChunkValues(step, layout, held, rows)) {
      added = TargetOf(recordsets)->TryAddRows(layout.copied, *values);
    }
    if (!added) {
      ReopenSource(run, step, recordsets);
      const std::optional<StepEnd> end = MergeWindows(run, step, counts, recordsets, &passed);
      if (failed_move) throw *failed_move;
      return end;
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
      passed.written[chunk.places[row]] = true;
      BeginRow(run, step, counts);
      AccountRow(run, counts, step, *recordsets.source,
                 row < *added ? RowOutcome::kAdded : RowOutcome::kUnchanged, detail::RowTrace{});
      EndRow(run, step, recordsets);
    }
  }
  if (failed_move) throw *failed_move;
  return std::nullopt;
}

// True when the catalogue is large enough for its link index to leave the
// page cache between two windows.
bool SortsWholeTable(DataUpdateRun& run) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(run.catalogue.Path(), error);
  return !error && size >= run.tuning.sort_whole_from_bytes;
}

StepEnd RunRows(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                StepRecordsets& recordsets) {
  std::optional<StepEnd> end;
  if (!TableTakesBulk(run, step)) {
    end = MergeRows(run, step, counts, *recordsets.source, recordsets);
  } else if (SortsWholeTable(run)) {
    end = MergeSorted(run, step, counts, recordsets);
  } else {
    end = MergeWindows(run, step, counts, recordsets);
  }
  return end.value_or(StepEnd::kCompleted);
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
  if (OpensTarget(step) && step.target_sql.empty()) return "no target query";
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
    if (const std::optional<StepEnd> end = OpenRecordsets(run, step, recordsets)) return *end;
    // Found once for the whole step: the rows only add to it.
    TableCounts& counts = run.Counts(step.table);
    StartProgress(run, step);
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
