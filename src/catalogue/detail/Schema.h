// How the engine's field types and rules live in an SQLite schema, read and
// written.
//
// Conventions (any SQLite tool sees and keeps them):
// - Declared types: SMALLINT 16-bit integer, INTEGER or INT 32-bit integer,
//   VARCHAR(n) text of n characters, TEXT long text, BLOB long binary, DOUBLE
//   or REAL double, BOOLEAN, DATETIME, BYTE; any other declared type is
//   FieldType::kUnknown and its values are stored as given.
// - Text and long text columns made here are COLLATE NOCASE.
// - Required: NOT NULL. Zero-length text refused: the column constraint
//   CONSTRAINT "<field>_zl" CHECK ("<field>" <> ''); its absence on a text
//   field means AllowZeroLength.
// - A primary index is the table's PRIMARY KEY constraint named after the
//   index: CONSTRAINT "<index>" PRIMARY KEY (...), its columns NOT NULL. A
//   32-bit integer key column is declared INT there, not INTEGER, so that it
//   does not become SQLite's rowid alias (which turns a Null key into a fresh
//   number instead of refusing it). A primary key without a constraint name
//   reads back as the index "PrimaryKey". Other indexes are SQLite indexes
//   under their own names.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/FastPaths.h"
#include "catalogue/TableDef.h"
#include "catalogue/detail/ColumnType.h"
#include "catalogue/Value.h"

namespace kalimo::detail {

class Connection;

// What a dynaset needs to know of its base table.
struct TableInfo {
  std::string name;           // as the database spells it
  std::vector<Field> fields;  // every column, in table order
  // The INTEGER PRIMARY KEY column, which is the rowid itself; empty if none.
  std::string rowid_alias;
  // Declared NOT NULL: SQLite would fill a Null there with a fresh number, so
  // the engine refuses the Null itself.
  bool rowid_alias_required = false;
  // How a write to the table behaves, for the fast paths (FastPaths.h).
  TableFacts facts;
};

// Forgets what the connection keeps of the schema (table descriptions,
// dynaset shapes) when the schema changed since it was read.
void SyncSchemaVersion(Connection& connection);

// The description of user table `name` (any letter case), null when absent.
// Cached on the connection until the schema changes.
std::shared_ptr<const TableInfo> DescribeTable(Connection& connection, std::string_view name);

// The actual name of the user table `name` (any letter case), if it exists.
std::optional<std::string> FindTable(Connection& connection, std::string_view name);

std::vector<Field> ReadFields(Connection& connection, const std::string& table);
std::vector<Index> ReadIndexes(Connection& connection, const std::string& table);

// CREATE TABLE with the fields and indexes, as one change.
void CreateTable(Connection& connection, const std::string& table, const std::vector<Field>& fields,
                 const std::vector<Index>& indexes);
// ALTER TABLE ADD COLUMN.
void AddColumn(Connection& connection, const std::string& table, const Field& field);
// CREATE [UNIQUE] INDEX on an existing table (a primary index cannot be added there: 3219).
void AddIndex(Connection& connection, const std::string& table, const Index& index);

}  // namespace kalimo::detail
