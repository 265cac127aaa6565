// The release database's shape, read once (its schema, the columns of each
// table, their indexes) and held against what the data update reads
// (catalogue/ReleaseReads.h) before the first write: each table read is an
// ordinary table, not a view nor a virtual table; it has every field read,
// of a kind the catalogue's field takes, and no calculated field; its indexes
// sort with SQLite's own collations, on plain fields; no value of a field
// read is longer than a file from outside may hold (kLargestValueBytes: the
// largest row of each table from SQLite's page statistics, and only where
// that is longer, a scan reading the lengths of binary values without their
// bytes), so the run never stops half-way on one. An optional table may
// be missing, never unsound. A required table that is missing is not a fault
// of shape: the input checks tell it on their own.
//
// Threads: runs on the input checks' second thread, on a Database of its own;
// it keeps no state between calls.
#pragma once

#include <optional>
#include <string>

namespace kalimo {

class Database;

struct ShapeFault {
  std::string table;   // as the data update names it
  std::string field;   // empty when the fault is the table's own
  std::string reason;  // in French, as the message shows it
};

// The first fault of `release` (opened untrusted), if any.
std::optional<ShapeFault> CheckReleaseShape(Database& release);

// The message of the input checks for `fault` in the release at `path`.
std::string ShapeFaultText(const std::string& path, const ShapeFault& fault);

}  // namespace kalimo
