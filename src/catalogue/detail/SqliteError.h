// The map from SQLite's failures to the engine's error numbers: result codes,
// extended codes and, where SQLite gives only SQLITE_ERROR, its message.
#pragma once

#include <string>

#include "catalogue/EngineError.h"

namespace kalimo::detail {

// The engine error for an SQLite result code and message; a failure with no
// number of its own keeps SQLite's message after the reserved error's text.
EngineError SqliteError(int extended_rc, const std::string& message);
[[noreturn]] void ThrowSqliteError(int extended_rc, const std::string& message);

}  // namespace kalimo::detail
