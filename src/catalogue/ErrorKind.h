// Which engine errors a row's write may meet as the row's own refusal, and
// which tell of the file, the disk or the machine failing under the run: the
// one list every guard of the update reads.
#pragma once

namespace kalimo {

enum class ErrorKind {
  // The catalogue's rules refuse the row: a field's type or size, a duplicate
  // key, a required field, a zero-length text, a validation rule, a missing
  // parent. The row is counted refused and the run goes on.
  kRowRefusal,
  // The file or the machine failed: busy or locked by another program, an
  // I/O error, a full disk, a damaged file, no memory, a read-only file, a
  // file that cannot be opened, a statement stopped by the fuse, a
  // transaction that a table's conflict rule rolled back whole. Never a
  // row's refusal nor a step's error: the run ends at once as a failure.
  kRunFailure,
  // The error of a step of the update itself (no current record, an object
  // not set, an item not found...), which the error modes handle as they
  // always have.
  kStepError,
};

ErrorKind KindOfError(int number);

}  // namespace kalimo
