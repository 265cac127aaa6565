// The account of a data update: for each section and catalogue table, the rows
// read from the release, added, changed, left as they were, refused, passed
// over and deleted; the refused rows in detail; the row that ended the run.
//
// Besides the counts, the rows a practitioner knows by name (remedies added,
// withdrawn, renamed or moved, symptoms added), each list bounded.
//
// Counted by the merge loop and the few direct writes of the sections, never
// by the front-ends, which only print it. Counting is a few integer increments
// a row: a step finds its table's counts once (Counts) and keeps the
// reference, which stays valid for the account's life. The details are
// bounded, so a hostile release cannot make the account grow without end.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "catalogue/Value.h"

namespace kalimo {

class EngineError;
class Recordset;

// What happened to one row offered to a catalogue table.
enum class RowOutcome {
  kAdded,       // a new row written
  kChanged,     // a present row written with other values
  kUnchanged,   // a present row left as it was (or written with its own values)
  kRefused,     // the catalogue refused the row, or a step of it failed
  kPassedOver,  // nothing to write: a zero key, a row the step leaves out
};

struct TableCounts {
  std::string section;  // the stage caption of the section
  std::string table;    // the catalogue table
  std::int64_t read = 0;  // rows read from the release for this table
  std::int64_t added = 0;
  std::int64_t changed = 0;
  std::int64_t unchanged = 0;
  std::int64_t refused = 0;
  std::int64_t passed_over = 0;
  std::int64_t deleted = 0;

  void Count(RowOutcome outcome) {
    switch (outcome) {
      case RowOutcome::kAdded:
        ++added;
        break;
      case RowOutcome::kChanged:
        ++changed;
        break;
      case RowOutcome::kUnchanged:
        ++unchanged;
        break;
      case RowOutcome::kRefused:
        ++refused;
        break;
      case RowOutcome::kPassedOver:
        ++passed_over;
        break;
    }
  }

  friend bool operator==(const TableCounts&, const TableCounts&) = default;
};

// A row, or one field of it, that the catalogue refused while the run went on.
struct RefusedRow {
  std::string section;
  std::string table;
  std::string key;    // the row's key as text (cut), empty when unknown
  std::string field;  // the field refused, empty when the whole row was
  int number = 0;
  std::string description;

  friend bool operator==(const RefusedRow&, const RefusedRow&) = default;
};

// The error that ended the data update and where it arose.
struct RunFailure {
  std::string section{};  // empty before the first section
  std::string table{};    // empty outside a table's rows
  std::string key{};
  std::string field{};
  std::string value{};  // the source value being written (cut), empty when unknown
  int number = 0;
  std::string description{};

  friend bool operator==(const RunFailure&, const RunFailure&) = default;
};

// The rows a practitioner knows by name, whose changes the account lists.
enum class NamedChange {
  kRemedyAdded,
  kRemedyWithdrawn,
  kRemedyRenamedOrMoved,  // another name or another group
  kSymptomAdded,
};
inline constexpr NamedChange kNamedChanges[] = {
    NamedChange::kRemedyAdded, NamedChange::kRemedyWithdrawn, NamedChange::kRemedyRenamedOrMoved,
    NamedChange::kSymptomAdded};

// One list of named rows: the first names, and how many more were counted.
struct NamedRows {
  std::vector<std::string> names;
  std::int64_t not_named = 0;

  std::int64_t Total() const { return static_cast<std::int64_t>(names.size()) + not_named; }
  friend bool operator==(const NamedRows&, const NamedRows&) = default;
};

class RunAccount {
 public:
  // Names kept in each list of named rows; those beyond are only counted.
  static constexpr std::size_t kNamedRows = 50;

  // Refused rows kept in detail; those beyond are only counted.
  static constexpr std::size_t kDetailedRefusals = 1000;
  // Characters kept of a key or a value.
  static constexpr std::size_t kShownCharacters = 200;

  // The counts of `table` in `section`, made on first use. The reference
  // stays valid as long as the account.
  TableCounts& Counts(std::string_view section, std::string_view table);

  // Records a refusal (counted by the caller in its TableCounts).
  void Refuse(const TableCounts& counts, std::string key, std::string field, int number,
              std::string description);
  // Records a named row's change; the name is cut like a key.
  void Name(NamedChange change, std::string_view name);
  // Counts `rows` more named rows whose names were not kept.
  void CountNotNamed(NamedChange change, std::int64_t rows);
  const NamedRows& Named(NamedChange change) const {
    return named_[static_cast<std::size_t>(change)];
  }

  // Records the error that ended the run, unless one is recorded already (the
  // innermost place that saw it knows most).
  void Fail(RunFailure failure);

  const std::deque<TableCounts>& Tables() const { return tables_; }
  const std::vector<RefusedRow>& Refusals() const { return refusals_; }
  // Refusals beyond the detailed ones.
  std::int64_t RefusalsNotDetailed() const { return refusals_not_detailed_; }
  const std::optional<RunFailure>& Failure() const { return failure_; }
  bool Empty() const { return tables_.empty() && !failure_; }
  // True when no list of named rows holds a row.
  bool NoNamedChange() const;

  friend bool operator==(const RunAccount&, const RunAccount&) = default;

 private:
  std::deque<TableCounts> tables_;  // a deque: references stay valid as it grows
  std::vector<RefusedRow> refusals_;
  std::int64_t refusals_not_detailed_ = 0;
  std::optional<RunFailure> failure_;
  std::array<NamedRows, std::size(kNamedChanges)> named_{};
};

// The run hands its account over in a destructor, where nothing may throw.
static_assert(std::is_nothrow_move_assignable_v<RunAccount>);

// `text` cut to `characters` UTF-8 characters, "…" marking a cut; an invalid
// sequence counts as one character per byte.
std::string CutText(std::string_view text, std::size_t characters = RunAccount::kShownCharacters);

// A value as the account shows it: a text cut, a number in decimal, "Null",
// binary data as its size.
std::string AccountValueText(const Value& value);

// The value of `field` of the source row as the account shows it; empty when
// it cannot be read.
std::string SourceValueText(const Recordset& source, const std::string& field);

}  // namespace kalimo
