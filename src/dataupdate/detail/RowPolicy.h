// How the merge loop guards the steps of one row: the error-handling mode of
// its locate, of its field copies and of its Update, and what a refused row
// leads to. One policy per RowHandling value, chosen by PolicyFor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ErrorModes.h"
#include "catalogue/Recordset.h"
#include "dataupdate/DataUpdateRun.h"
#include "dataupdate/MergeStep.h"

namespace kalimo::detail {

// Where the steps of one row stand, for the account: the field being set (an
// error that ends the run names it) and the row's first step-tolerant failure.
struct RowTrace {
  const std::string* field = nullptr;
  std::optional<RecordedError> refusal;
  const std::string* refused_field = nullptr;
  // What the located row was named before its write (RowNaming.h).
  std::vector<Value> named_before{};

  // Keeps the error a step just recorded as the row's failure, unless an
  // earlier step of the row failed first.
  void NoteFailure(const ErrorModes& modes, const std::string* at_field = nullptr) {
    if (refusal || !modes.ErrorRecorded()) return;
    refusal = *modes.Recorded();
    refused_field = at_field;
  }
};

// Where each copied field of the step stands in the row's source and target,
// looked up once for a source and a target rather than by name at every row.
// A field a recordset lacks has no place: it is copied by its name, which
// raises what it always raised.
struct FieldPlaces {
  // The recordsets' fields the places were found in (Recordset::FieldsIdentity).
  std::optional<std::uint64_t> source_fields;
  std::vector<std::optional<std::size_t>> source;
  std::optional<std::uint64_t> target_fields;
  std::vector<std::optional<std::size_t>> target;
};

// Sets `field` (the `index`-th copied field) of the pending row `target` from `source`, by places.
void CopyFieldByPlace(Recordset& target, const Recordset& source, const CopiedField& field,
                      const FieldPlaces& places, std::size_t index);

class RowPolicy {
 public:
  virtual ~RowPolicy() = default;

  // Before the row is located.
  virtual void Begin(ErrorModes& modes) const;
  // A keyed query that failed step-tolerant left no row to write through.
  virtual void NotLocated(const ErrorModes& modes) const;
  // Sets the copied fields of the pending row `row` from `source`; false when
  // the row must not be written (its key could not be set).
  virtual bool CopyFields(ErrorModes& modes, const MergeStep& step, Recordset& row,
                          const Recordset& source, const FieldPlaces& places, RowTrace& trace) const;
  // Drops the pending row that CopyFields refused.
  virtual void Abandon(ErrorModes& modes, Recordset& row) const;
  // The Update of the pending row, and what a refusal calls for. Nothing when
  // the row was written (the caller tells added, changed and unchanged
  // apart); otherwise kRefused, or what the step's rejection hook made of it.
  virtual std::optional<RowOutcome> Finish(DataUpdateRun& run, const MergeStep& step,
                                           Recordset& row, const Recordset& source,
                                           RowTrace& trace) const = 0;
};

// The policy of `rows`; it lives for the whole program.
const RowPolicy& PolicyFor(RowHandling rows);

}  // namespace kalimo::detail
