// The record merge step: the one loop that carries the rows of a table from
// the release database into the catalogue.
//
// A section describes each of its steps as a MergeStep (queries, key, copied
// fields, variants, hooks) and hands it to RunMergeStep. The variants are
// switched on without a default, so a new value is a compile-time warning in
// every place that must handle it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/ErrorModes.h"
#include "catalogue/Recordset.h"
#include "catalogue/Value.h"
#include "dataupdate/DataUpdateRun.h"

namespace kalimo {

// How the catalogue row of a source row is found.
enum class LocateMode {
  kSearch,        // target opened once; MoveFirst, FindFirst on the criterion
  kLookup,        // one keyed dynaset per source row, written through and closed
  kInsertAlways,  // AddNew without looking; the catalogue's indexes reject a present key
};

// What is written once the row is located (search and lookup only: an
// insert-always step offers every row as a new one).
enum class WriteMode {
  kAddOrUpdate,  // AddNew when missing, Edit when present
  kAddOnly,      // a present row is left unchanged
  kUpdateOnly,   // a missing row is not written
};

// The error-handling modes of the row's locate, copy and Update.
enum class RowHandling {
  kUnguarded,          // a failing step ends the data update
  kCancelOnRejection,  // Update step-tolerant; a rejected row is cancelled
  kStepTolerantRows,   // every step step-tolerant; a failed row is cancelled
  kStepTolerantFields, // locate in the mode in force, each copied field other
                       // than the key step-tolerant, Update unguarded
};

// The mode of the two openings (source and target).
enum class Openings {
  kUnguarded,
  kLeaveOutOnSourceFailure,  // source step-tolerant: a failure leaves the step out
  kLeaveOutOnFailure,        // both step-tolerant: a failure leaves the step out
  kSkipToClosing,            // a failure sends the run to the closing sections
};

enum class Progress {
  kRowCounter,           // " 3 sur  57" in LabelStatus2
  kRowCounterAndWindow,  // the same, then the window repainted and its events processed
  kProfileNumber,        // "Profil N° 3" in LabelStatus2, no total
  kNone,
};

// What is written when the source value of a copied field is empty.
enum class EmptyValue {
  kCopied,      // the empty value itself
  kNotWritten,  // the field is left as it is (a new row keeps its default)
  kEmptyText,   // a zero-length text
  kZero,        // the number 0
};

// What a section's prerequisite hook decides for the row.
enum class Prerequisite {
  kWriteRow,  // go on with locate and write
  kPassOver,  // nothing more for this row
  kEndLoop,   // the step ends at once, the row unwritten
};

enum class StepEnd { kCompleted, kLeftOut, kEndedByPrerequisite, kSkipToClosing };

struct CopiedField {
  std::string name;
  EmptyValue when_empty = EmptyValue::kCopied;
};

struct Query {
  Query(std::string sql_text, std::vector<Value> bound = {})
      : sql(std::move(sql_text)), parameters(std::move(bound)) {}
  std::string sql;
  std::vector<Value> parameters;  // bound to the `?` marks of sql
};

struct CountQuery {
  std::string sql;
  std::string alias;  // the field holding the count
};

// Bulk writing, a property an insert-always step declares when each of its
// rows depends only on the earlier rows of its own key: the loop may then read
// a window of rows, order it by `key_fields` (the catalogue's key) and add it a
// chunk at a time. The loop takes that way only for a catalogue table whose
// schema shows it writes the rows, the counts and the refusals of the plain
// way (see RunMergeStep), and only for a window that the catalogue takes whole.
struct BulkWrite {
  std::vector<std::string> key_fields;  // one or two, among the copied fields
};

// The rows of a step the account lists by name (RunAccount::Name), told from
// the source row the loop writes and, for a present row, the values the
// located row held before the write.
struct RowNames {
  std::string name_field;  // the field that names the row
  std::optional<NamedChange> added;
  // A present row written with another name or another `moved_field`.
  std::optional<NamedChange> changed;
  std::string moved_field{};    // empty: only the name is watched
  std::string moved_caption{};  // how the account calls it ("groupe")
};

struct MergeStep {
  // The catalogue table the step writes, as the account names it.
  std::string table;
  std::string source_sql;  // on the release database, as a snapshot
  std::optional<BulkWrite> bulk;
  std::string target_sql;  // on the catalogue as a dynaset (search, insert-always)
  bool target_opened_first = false;
  std::optional<CountQuery> count;

  LocateMode locate = LocateMode::kSearch;
  std::optional<WriteMode> write;  // required by search and lookup, refused by insert-always
  RowHandling rows = RowHandling::kUnguarded;
  Openings openings = Openings::kUnguarded;
  Progress progress = Progress::kRowCounter;
  // The mode of the count query, the prerequisites and the moves between rows.
  ErrorMode outer_mode = ErrorMode::kUnguarded;

  // The key; a row whose key is 0 is passed over when pass_over_zero_key.
  std::string key_field;
  // The second field of a pair key (links, acupuncture points): the account
  // names a row by both.
  std::string second_key_field;
  bool pass_over_zero_key = false;
  // Search mode: the criterion naming the source row's key.
  std::function<std::string(const Recordset& source)> criterion;
  // Lookup mode: the keyed query on the catalogue.
  std::function<Query(const Recordset& source)> keyed_query;

  std::vector<CopiedField> copied_fields;
  // The rows the account names; none for a step written in bulk.
  std::optional<RowNames> names;

  // Runs before the locate of each row, in the mode in force.
  std::function<Prerequisite(DataUpdateRun& run, const Recordset& source)> prerequisite;
  // Step-tolerant rows: runs, step-tolerant, after a row that recorded an error
  // has been cancelled and the error cleared. What it made of a refused row.
  std::function<RowOutcome(DataUpdateRun& run, Recordset& target, const Recordset& source)>
      on_rejected;
};

// Runs the step and counts its rows in the account of `run`, under the
// section under way and `step.table`. The plain way reads the rows in the
// source's order and writes them one by one. A bulk step takes the fast way
// where the catalogue's fast paths allow its table to be written in the order
// of its key fields (FastPaths::WritesInKeyOrder): rows then meet one another
// only within one key, whose rows keep the source's order. A window the catalogue would refuse in
// any part is undone and written the plain way, so every refusal is met in the
// source's order. A description that means nothing (a variant or hook the
// others make void, a query its locate never uses) raises
// std::invalid_argument before anything is opened.
StepEnd RunMergeStep(DataUpdateRun& run, const MergeStep& step);

// The reason `step` means nothing, or nothing when it is sound.
std::optional<std::string> DescriptionFault(const MergeStep& step);

// The value `field` takes from `source_value`, as `when_empty` says; nothing
// when the field is left as it is.
std::optional<Value> CopiedValue(const CopiedField& field, Value source_value);

// A section's own unguarded write of a field outside the merge loop (a
// remedy's group, a symptom's sub-group): sets `field` of the pending row to
// `value`; when the catalogue refuses it, the account keeps the place (the
// section, `table`, `key`, the field and the value) before the error leaves.
void SetFieldOf(DataUpdateRun& run, Recordset& row, std::string_view table, const Value& key,
                const std::string& field, const Value& value);

// What the Update of the pending row will make of it, asked before the
// Update: kAdded after AddNew, kChanged or kUnchanged after Edit.
RowOutcome PendingOutcome(const Recordset& row, bool adding);

}  // namespace kalimo
