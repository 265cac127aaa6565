// A database file from outside (the release, a copy to put back) is data,
// never code: what SQLite asks for with such files, set on its connection
// before the first statement reads its schema.
//
// Defensive mode, no trusted schema (no function of ours runs from the file's
// views, triggers or generated columns), views and triggers off, no extension
// loading, cell sizes checked, lengths and the other limits lowered to what a
// catalogue holds, and a fuse: a step that runs far past what its rows need
// is stopped (3059).
#pragma once

#include <cstdint>

struct sqlite3;

namespace kalimo::detail {

class Connection;

// Sets the limits and the configuration on `db`, before any statement.
void HardenForUntrustedFile(sqlite3* db);

// The virtual machine's instructions one step may run for a file of
// `file_bytes`: a sound query reads each of its rows a few times at most.
std::uint64_t FuseInstructions(std::uintmax_t file_bytes);

}  // namespace kalimo::detail
