// Where a catalogue stands: the release last applied to it
// (Systeme.LastUpdate), read without changing the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalimo {

class Database;

// The release in Systeme.LastUpdate; nothing when the table, the field or the
// row is missing or holds 0 or Null.
std::optional<std::int32_t> LastUpdateOf(Database& database);

// The same for the file at `path`, opened read-only. Throws EngineError when
// it does not open.
std::optional<std::int32_t> LastUpdateOf(const std::string& path,
                                         const std::string& database_password);

// The console's lines on the catalogue: its path, its release and the tool's.
std::string StandingText(const std::string& catalogue_path, std::optional<std::int32_t> current,
                         int release);

}  // namespace kalimo
