#include "dataupdate/detail/BulkMerge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "catalogue/HeldRows.h"
#include "catalogue/TableDef.h"
#include "catalogue/Value.h"
#include "dataupdate/detail/KeyOrder.h"
#include "dataupdate/detail/MergeLoop.h"
#include "dataupdate/detail/SortedRuns.h"

namespace kalimo::detail {
namespace {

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
          KeyOrder(window.held, layout.held.size(), layout.key_at, window.rows)) {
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
// whole adds to the totals the plain way would reach; any other goes the plain
// way, in the source's order.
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
      AccountBulkTotals(run, step, counts, recordsets, window.rows, *added);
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

SortedChunk NextChunk(SortedRuns& runs, std::size_t held_fields, std::size_t chunk_rows) {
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
  SortedRuns runs(layout.held.size(), layout.key_at);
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
    for (const std::uint64_t place : chunk.places) passed.written[place] = true;
    AccountBulkTotals(run, step, counts, recordsets, rows.size(), *added);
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

}  // namespace

std::optional<StepEnd> MergeInBulk(DataUpdateRun& run, const MergeStep& step, TableCounts& counts,
                                   StepRecordsets& recordsets) {
  if (!TableTakesBulk(run, step)) return std::nullopt;
  const std::optional<StepEnd> end = SortsWholeTable(run)
                                         ? MergeSorted(run, step, counts, recordsets)
                                         : MergeWindows(run, step, counts, recordsets);
  return end.value_or(StepEnd::kCompleted);
}

}  // namespace kalimo::detail
