/*
 * Maps SQLite result codes to the engine's error numbers. The extended code is tried first, since
 * it tells the kinds of constraint apart, then the primary code in its low byte. Where one code
 * covers several failures, the message text decides, so those branches depend on SQLite's wording.
 */
#include "catalogue/detail/SqliteError.h"

#include <sqlite3.h>

#include "catalogue/detail/SqlText.h"

namespace kalimo::detail {
namespace {

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

// Starting rfind at position 0 allows a match only there, so the rest of the text is not searched.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

EngineError SqliteError(int extended_rc, const std::string& message) {
  switch (extended_rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
      return EngineError(errors::kDuplicateKey);
    case SQLITE_CONSTRAINT_NOTNULL:
      return EngineError(errors::kValueRequired);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return EngineError(errors::kRelatedRecordRequired);
    case SQLITE_CONSTRAINT_CHECK:
      // The zero-length rule is the CHECK constraint named "<field>_zl".
      if (EndsWithNoCase(message, "_zl")) return EngineError(errors::kZeroLengthNotAllowed);
      return EngineError(errors::kValidationRule);
    default:
      break;
  }
  // The low byte holds the primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10,
  // SQLITE_IOERR. Constraint kinds not named above end up here as well.
  switch (extended_rc & 0xff) {
    case SQLITE_CONSTRAINT:
      return EngineError(errors::kValidationRule);
    case SQLITE_MISMATCH:
      return EngineError(errors::kTypeConversion);
    case SQLITE_TOOBIG:
      return EngineError(errors::kFieldTooSmall);
    case SQLITE_NOMEM:
      return EngineError(errors::kOutOfMemory);
    case SQLITE_INTERRUPT:
      return EngineError(errors::kOperationCancelled);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EngineError(errors::kDatabaseLocked);
    case SQLITE_READONLY:
      return EngineError(errors::kReadOnly);
    case SQLITE_NOTADB:
      return EngineError(errors::kNotADatabase);
    case SQLITE_CORRUPT:
      return EngineError(errors::kDatabaseCorrupt);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return EngineError(errors::kCannotOpenFile);
    case SQLITE_FULL:
      return EngineError(errors::kDiskFull);
    case SQLITE_IOERR:
      return EngineError(errors::kDiskError);
    // This generic code covers many failures of a statement, told apart only by the start and end
    // of the message.
    case SQLITE_ERROR:
      if (StartsWith(message, "no such table")) return EngineError(errors::kTableNotFound);
      if (StartsWith(message, "no such column")) return EngineError(errors::kFieldNotRecognized);
      if (StartsWith(message, "table ") && EndsWithNoCase(message, "already exists")) {
        return EngineError(errors::kObjectExists);
      }
      if (StartsWith(message, "index ") && EndsWithNoCase(message, "already exists")) {
        return EngineError(errors::kIndexExists);
      }
      if (StartsWith(message, "duplicate column name")) return EngineError(errors::kFieldExists);
      break;
    default:
      break;
  }
  // Unmapped codes keep SQLite's message in the description, as the number alone would not tell
  // them apart.
  return EngineError(errors::kReservedError,
                     DescribeError(errors::kReservedError) + " (" + message + ")");
}

void ThrowSqliteError(int extended_rc, const std::string& message) {
  throw SqliteError(extended_rc, message);
}

}  // namespace kalimo::detail
