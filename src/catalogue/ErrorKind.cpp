/*
 * Sorts error numbers into row refusals, run failures and step errors, which decides whether
 * EngineError::EndsRun lets a run go on.
 */
#include "catalogue/ErrorKind.h"

#include "catalogue/EngineError.h"

namespace kalimo {

ErrorKind KindOfError(int number) {
  switch (number) {
    case errors::kDuplicateKey:
    case errors::kValueRequired:
    case errors::kZeroLengthNotAllowed:
    case errors::kValidationRule:
    case errors::kRelatedRecordRequired:
    case errors::kFieldTooSmall:
    case errors::kTypeConversion:
    case errors::kNumericOverflow:
      return ErrorKind::kRowRefusal;
    case errors::kDatabaseLocked:
    case errors::kDiskError:
    case errors::kDiskFull:
    case errors::kDatabaseCorrupt:
    case errors::kNotADatabase:
    case errors::kOutOfMemory:
    case errors::kReadOnly:
    case errors::kCannotOpenFile:
    case errors::kOperationCancelled:
    case errors::kNoTransaction:  // the writes since the last commit are gone
      return ErrorKind::kRunFailure;
    // Unlisted numbers land here, 3000 among them. A new number for a failing file or disk must be
    // listed above, or step-tolerant mode records it and carries on.
    default:
      return ErrorKind::kStepError;
  }
}

}  // namespace kalimo
