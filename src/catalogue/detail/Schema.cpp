#include "catalogue/detail/Schema.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/SqlLiteral.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/ParseNumberText.h"
#include "catalogue/detail/Password.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

// Part of the stored format: ColumnDefinition writes it, ReadFields looks for it, and
// SqliteError.cpp matches the same ending as a literal. Changed here alone, existing text fields
// would read back as allowing zero-length text.
constexpr const char* kZeroLengthSuffix = "_zl";
constexpr const char* kDefaultPrimaryName = "PrimaryKey";

// Reads a name at `pos` (after blanks): "quoted", [bracketed], `quoted` or bare.
std::optional<std::pair<std::string, size_t>> ReadName(std::string_view sql, size_t pos) {
  while (pos < sql.size() && std::isspace(static_cast<unsigned char>(sql[pos]))) ++pos;
  if (pos >= sql.size()) return std::nullopt;
  char c = sql[pos];
  if (c == '"' || c == '`' || c == '[' || c == '\'') {
    char close = c == '[' ? ']' : c;
    std::string name;
    size_t i = pos + 1;
    while (i < sql.size()) {
      if (sql[i] == close) {
        // A doubled quote stands for one such character, so "a""b" reads as a"b. A bracketed name
        // has no such escape and ends at the first ].
        if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
          name += close;
          i += 2;
          continue;
        }
        return std::make_pair(name, i + 1);
      }
      name += sql[i++];
    }
    // The closing quote never came, so there is no end position from which a caller could go on.
    return std::nullopt;
  }
  size_t i = pos;
  // Bytes from 0x80 up are parts of non-ASCII letters in UTF-8 and belong to the bare name.
  while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' ||
                            static_cast<unsigned char>(sql[i]) >= 0x80)) {
    ++i;
  }
  // Punctuation at this position gives no name rather than an empty one.
  if (i == pos) return std::nullopt;
  return std::make_pair(std::string(sql.substr(pos, i - pos)), i);
}

struct NamedConstraint {
  std::string name;
  std::string kind;  // the word after the name, folded: check, primary, unique, ...
};

// The named constraints of a CREATE TABLE text.
std::vector<NamedConstraint> NamedConstraints(std::string_view sql) {
  std::vector<NamedConstraint> out;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    // Quoted names and literals are skipped whole, so the word inside DEFAULT 'constraint x'
    // starts nothing.
    if (c == '"' || c == '`' || c == '[' || c == '\'') {
      auto skipped = ReadName(sql, i);
      if (!skipped) break;
      i = skipped->second;
      continue;
    }
    // The word must stand alone: my_constraint fails on the character before it, constraints on
    // the one after it.
    bool boundary = i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_');
    if (boundary && EqualsNoCase(sql.substr(i, 10), "constraint") &&
        (i + 10 >= sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[i + 10])) || sql[i + 10] == '_'))) {
      auto name = ReadName(sql, i + 10);
      if (!name) break;
      auto kind = ReadName(sql, name->second);
      // CONSTRAINT "Name_zl" CHECK (...) is stored as Name_zl with kind check. When no word
      // follows the name the kind stays empty and the entry is still kept.
      out.push_back({name->first, kind ? FoldCase(kind->first) : ""});
      i = name->second;
      continue;
    }
    ++i;
  }
  return out;
}

// Gives an empty text when the table is absent; NamedConstraints and HasConflictClause then simply
// find nothing in it.
std::string TableSql(Connection& connection, const std::string& table) {
  Statement statement =
      connection.Prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  statement.Bind(1, Value(table));
  if (!statement.Step()) return "";
  Value sql = statement.Column(0);
  return sql.IsNull() ? "" : sql.AsText();
}

// Turns the SQL text of a column default back into a value. ('it''s') loses its parentheses, then
// its quotes, and becomes it's; 5 becomes a number; an expression such as CURRENT_TIMESTAMP is
// kept as its text. A missing default and DEFAULT NULL both give nothing.
std::optional<Value> DefaultFromSql(const Value& text) {
  if (text.IsNull()) return std::nullopt;
  std::string s = Trim(text.AsText());
  while (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = Trim(s.substr(1, s.size() - 2));
  if (s.empty() || EqualsNoCase(s, "NULL")) return std::nullopt;
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
    std::string out;
    // The bound keeps the closing quote out. For '' the loop does not run and the result is an
    // empty text, which is a default and not the lack of one.
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      out += s[i];
      if (s[i] == '\'' && s[i + 1] == '\'') ++i;
    }
    return Value(out);
  }
  if (std::optional<Number> n = ParseNumberText(s)) {
    return n->is_integer ? Value(n->integer) : Value(n->real);
  }
  return Value(s);
}

std::string DeclaredType(const Field& field, bool primary_key) {
  switch (field.Type()) {
    case FieldType::kUnknown:
      return "";
    case FieldType::kBoolean:
      return "BOOLEAN";
    case FieldType::kByte:
      return "BYTE";
    case FieldType::kInteger:
      return "SMALLINT";
    case FieldType::kLong:
      return primary_key ? "INT" : "INTEGER";
    case FieldType::kDouble:
      return "DOUBLE";
    case FieldType::kDate:
      return "DATETIME";
    case FieldType::kText:
      // SQLite does not enforce this length. It is stored in the type name so that ReadFields can
      // get the field's size back from there.
      return "VARCHAR(" + std::to_string(field.Size()) + ")";
    case FieldType::kLongBinary:
      return "BLOB";
    case FieldType::kMemo:
      return "TEXT";
  }
  return "";
}

bool IsTextType(FieldType type) { return type == FieldType::kText || type == FieldType::kMemo; }

// Builds one column of CREATE TABLE or ADD COLUMN. A required text field Name of size 20 that
// refuses zero-length text becomes "Name" VARCHAR(20) NOT NULL COLLATE NOCASE CONSTRAINT "Name_zl"
// CHECK ("Name" <> '').
std::string ColumnDefinition(const Field& field, bool primary_key) {
  std::string name = QuoteIdentifier(field.Name());
  std::string sql = name;
  std::string type = DeclaredType(field, primary_key);
  if (!type.empty()) sql += " " + type;
  // SQLite accepts Null in a primary key column that is not the rowid, so key columns get NOT NULL
  // whatever Required says.
  if (field.Required() || primary_key) sql += " NOT NULL";
  if (field.DefaultValue() && !field.DefaultValue()->IsNull()) {
    sql += " DEFAULT " + SqlLiteral(*field.DefaultValue());
  }
  if (IsTextType(field.Type())) {
    sql += " COLLATE NOCASE";
    if (!field.AllowZeroLength()) {
      // A Null passes this check, because Null <> '' is Null and a CHECK fails only on false.
      // Refusing Null is left to NOT NULL.
      sql += " CONSTRAINT " + QuoteIdentifier(field.Name() + kZeroLengthSuffix) + " CHECK (" + name + " <> '')";
    }
  }
  return sql;
}

std::string ColumnList(const Index& index) {
  std::string out = "(";
  for (size_t i = 0; i < index.Fields().size(); ++i) {
    if (i > 0) out += ", ";
    out += QuoteIdentifier(index.Fields()[i]);
  }
  return out + ")";
}

std::string CreateIndexSql(const std::string& table, const Index& index) {
  return std::string(index.Unique() ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
         QuoteIdentifier(index.Name()) + " ON " + QuoteIdentifier(table) + " " + ColumnList(index);
}

// Runs `change` as one unit: all of it or nothing, inside or outside a transaction.
template <typename F>
void AsOneChange(Connection& connection, F change) {
  connection.Run("SAVEPOINT kalimo_schema");
  try {
    change();
  } catch (...) {
    try {
      // ROLLBACK TO undoes the work but leaves the savepoint open, so it must be released as well.
      // An error raised by these two is swallowed, and the caller gets the one that stopped the
      // change.
      connection.Run("ROLLBACK TO kalimo_schema");
      connection.Run("RELEASE kalimo_schema");
    } catch (...) {
    }
    throw;
  }
  connection.Run("RELEASE kalimo_schema");
}

// Temporary triggers are listed in a schema table of their own yet can fire on an ordinary table,
// so both lists are searched. The parameter ?1 stands in both halves and is bound once.
bool HasTriggers(Connection& connection, const std::string& table) {
  Statement triggers = connection.Prepare(
      "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
      "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE");
  triggers.Bind(1, Value(table));
  const bool found = triggers.Step();
  triggers.Reset();
  return found;
}

// Read on the whole text: a name holding the word only costs the fast paths.
bool HasConflictClause(Connection& connection, const std::string& table) {
  return FoldCase(TableSql(connection, table)).find("conflict") != std::string::npos;
}

// Looks at the keys this table declares itself, not at keys of other tables that point to it.
void ReadForeignKeys(Connection& connection, const std::string& table, TableFacts& facts) {
  Statement keys = connection.Prepare("SELECT \"table\", on_update, on_delete FROM pragma_foreign_key_list(?1)");
  keys.Bind(1, Value(table));
  while (keys.Step()) {
    facts.foreign_keys = true;
    if (EqualsNoCase(keys.Column(0).AsText(), table)) facts.references_itself = true;
    for (int action : {1, 2}) {
      const std::string text = FoldCase(keys.Column(action).AsText());
      // What remains is cascade, set null and set default, with which a change to a parent row
      // also writes to rows of this table.
      if (text != "no action" && text != "restrict") facts.foreign_key_actions = true;
    }
  }
  keys.Reset();
}

TableFacts ReadFacts(Connection& connection, const std::string& table, const std::vector<Field>& fields) {
  TableFacts facts;
  facts.triggers = HasTriggers(connection, table);
  facts.conflict_clause = HasConflictClause(connection, table);
  ReadForeignKeys(connection, table, facts);
  for (const Field& field : fields) {
    if (field.Type() == FieldType::kInteger || field.Type() == FieldType::kLong) {
      facts.whole_number_fields.push_back(field.Name());
    }
  }
  for (const Index& index : ReadIndexes(connection, table)) {
    if (index.Unique()) facts.unique_indexes.push_back(index.Fields());
  }
  return facts;
}

}  // namespace

// SQLite's own tables and kPasswordTable are reported as absent, so DescribeTable returns null for
// them too. The underscore is escaped because LIKE takes a bare one as a wildcard, which would
// also hide a user table called sqlites.
std::optional<std::string> FindTable(Connection& connection, std::string_view name) {
  Statement statement = connection.Prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> ?2 COLLATE NOCASE");
  statement.Bind(1, Value(std::string(name)));
  statement.Bind(2, Value(kPasswordTable));
  if (!statement.Step()) return std::nullopt;
  return statement.Column(0).AsText();
}

void SyncSchemaVersion(Connection& connection) {
  const std::int64_t version = connection.SchemaVersion();
  if (version != connection.described_schema_version) {
    // Descriptions already handed out stay alive through their shared pointers, but they still
    // show the old schema. Callers get a current one by asking DescribeTable again.
    connection.described_tables.clear();
    connection.dynaset_shapes.clear();
    connection.described_schema_version = version;
  }
}

// The cache is keyed by the folded name, so Orders and ORDERS share one entry. An absent table is
// not remembered and is looked up again at the next call.
std::shared_ptr<const TableInfo> DescribeTable(Connection& connection, std::string_view name) {
  SyncSchemaVersion(connection);
  std::string key = FoldCase(name);
  auto found = connection.described_tables.find(key);
  if (found != connection.described_tables.end()) return found->second;

  std::optional<std::string> actual = FindTable(connection, name);
  if (!actual) return nullptr;
  auto info = std::make_shared<TableInfo>();
  info->name = *actual;
  info->fields = ReadFields(connection, info->name);
  Statement key_info = connection.Prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?) WHERE pk > 0");
  key_info.Bind(1, Value(info->name));
  int key_columns = 0;
  while (key_info.Step()) {
    ++key_columns;
    Value type = key_info.Column(1);
    // SQLite makes a key column the rowid only when its declared type is exactly INTEGER; INT does
    // not count.
    bool integer = !type.IsNull() && EqualsNoCase(type.AsText(), "INTEGER");
    info->rowid_alias = integer ? key_info.Column(0).AsText() : "";
    info->rowid_alias_required = integer && key_info.ColumnInteger(2) != 0;
  }
  // The loop keeps what the last key column gave. For a key over (a, b) with b INTEGER that would
  // name b, but a column of a compound key is never the rowid, so the result is cleared.
  if (key_columns != 1) {
    info->rowid_alias.clear();
    info->rowid_alias_required = false;
  }
  info->facts = ReadFacts(connection, info->name, info->fields);
  connection.described_tables.emplace(key, info);
  return info;
}

std::vector<Field> ReadFields(Connection& connection, const std::string& table) {
  std::vector<NamedConstraint> constraints = NamedConstraints(TableSql(connection, table));
  Statement statement =
      connection.Prepare("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)");
  statement.Bind(1, Value(table));
  std::vector<Field> fields;
  while (statement.Step()) {
    std::string name = statement.Column(0).AsText();
    Value declared = statement.Column(1);
    ColumnType type = TypeFromDeclared(declared.IsNull() ? "" : declared.AsText());
    Field field(name, type.type, type.size);
    field.SetRequired(statement.ColumnInteger(2) != 0);
    if (std::optional<Value> value = DefaultFromSql(statement.Column(3))) field.SetDefaultValue(*value);
    if (IsTextType(type.type)) {
      std::string rule = FoldCase(name + kZeroLengthSuffix);
      bool refused = std::any_of(constraints.begin(), constraints.end(), [&](const NamedConstraint& c) {
        return c.kind == "check" && FoldCase(c.name) == rule;
      });
      // Only the name and the kind of the constraint are compared; its condition is not parsed. A
      // check under another name therefore leaves AllowZeroLength on, whatever it tests.
      field.SetAllowZeroLength(!refused);
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

// SQLite lists the index behind a primary key under an automatic name with origin pk. Its engine
// name is taken from the constraint in the CREATE text instead, with a fixed name when there is
// none.
std::vector<Index> ReadIndexes(Connection& connection, const std::string& table) {
  std::vector<NamedConstraint> constraints = NamedConstraints(TableSql(connection, table));
  std::string primary_name = kDefaultPrimaryName;
  for (const NamedConstraint& c : constraints) {
    if (c.kind == "primary") primary_name = c.name;
  }

  // The list is read to its end, and its statement closed, before the loop below prepares a
  // statement for each index. Both vectors share their positions.
  std::vector<std::pair<std::string, std::string>> listed;  // name, origin
  std::vector<bool> unique;
  {
    Statement list = connection.Prepare("SELECT name, \"unique\", origin FROM pragma_index_list(?)");
    list.Bind(1, Value(table));
    while (list.Step()) {
      listed.emplace_back(list.Column(0).AsText(), list.Column(2).AsText());
      unique.push_back(list.ColumnInteger(1) != 0);
    }
  }
  std::vector<Index> indexes;
  bool has_primary = false;
  for (size_t i = 0; i < listed.size(); ++i) {
    bool primary = listed[i].second == "pk";
    Index index(primary ? primary_name : listed[i].first);
    index.SetPrimary(primary);
    index.SetUnique(unique[i]);
    has_primary = has_primary || primary;
    Statement columns = connection.Prepare("SELECT name FROM pragma_index_info(?) ORDER BY seqno");
    // SQLite knows the index by its listed name; the name taken from the constraint would find
    // nothing here.
    columns.Bind(1, Value(listed[i].first));
    while (columns.Step()) {
      Value name = columns.Column(0);
      // An indexed expression has no column name and comes back as Null, so it is missing from the
      // index's fields.
      if (!name.IsNull()) index.AppendField(name.AsText());
    }
    indexes.push_back(std::move(index));
  }
  if (!has_primary) {
    // An INTEGER PRIMARY KEY is the rowid itself and has no index of its own.
    Statement key = connection.Prepare("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
    key.Bind(1, Value(table));
    Index index(primary_name);
    index.SetPrimary(true);
    while (key.Step()) index.AppendField(key.Column(0).AsText());
    // A table with no key at all yields no fields here and so gets no primary index.
    if (!index.Fields().empty()) indexes.insert(indexes.begin(), std::move(index));
  }
  return indexes;
}

// Checks everything before running any SQL: there must be a field, each index needs fields that
// are all in the list, and at most one index may be primary.
void CreateTable(Connection& connection, const std::string& table, const std::vector<Field>& fields,
                 const std::vector<Index>& indexes) {
  if (fields.empty()) throw EngineError(errors::kNoFieldDefined);
  const Index* primary = nullptr;
  for (const Index& index : indexes) {
    if (index.Fields().empty()) throw EngineError(errors::kNoFieldDefined);
    for (const std::string& name : index.Fields()) {
      bool known = std::any_of(fields.begin(), fields.end(),
                               [&](const Field& f) { return EqualsNoCase(f.Name(), name); });
      if (!known) throw EngineError(errors::kItemNotFound);
    }
    if (index.Primary()) {
      if (primary) throw EngineError(errors::kPrimaryKeyExists);
      primary = &index;
    }
  }
  auto in_primary = [&](const Field& field) {
    if (!primary) return false;
    return std::any_of(primary->Fields().begin(), primary->Fields().end(),
                       [&](const std::string& n) { return EqualsNoCase(n, field.Name()); });
  };
  std::string sql = "CREATE TABLE " + QuoteIdentifier(table) + " (";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) sql += ", ";
    // Key membership changes the column text: a 32-bit field in the key becomes INT NOT NULL,
    // while outside it the same field is INTEGER.
    sql += ColumnDefinition(fields[i], in_primary(fields[i]));
  }
  if (primary) {
    sql += ", CONSTRAINT " + QuoteIdentifier(primary->Name()) + " PRIMARY KEY " + ColumnList(*primary);
  }
  sql += ")";
  // The primary key is already inside the table text. The other indexes need the table to exist,
  // and since they run under the same savepoint, a failing index takes the new table away again.
  AsOneChange(connection, [&] {
    connection.Run(sql);
    for (const Index& index : indexes) {
      if (!index.Primary()) connection.Run(CreateIndexSql(table, index));
    }
  });
}

// The column is never treated as part of a key. SQLite refuses a required field without a default
// when the table already holds rows.
void AddColumn(Connection& connection, const std::string& table, const Field& field) {
  connection.Run("ALTER TABLE " + QuoteIdentifier(table) + " ADD COLUMN " + ColumnDefinition(field, false));
}

void AddIndex(Connection& connection, const std::string& table, const Index& index) {
  if (index.Fields().empty()) throw EngineError(errors::kNoFieldDefined);
  std::vector<Index> existing = ReadIndexes(connection, table);
  // ReadIndexes includes the primary index, so its name counts as taken. Index names are shared
  // across an SQLite database, so a clash with another table's index shows only when the statement
  // runs.
  for (const Index& other : existing) {
    if (EqualsNoCase(other.Name(), index.Name())) throw EngineError(errors::kIndexExists);
  }
  if (index.Primary()) {
    bool has_primary = std::any_of(existing.begin(), existing.end(), [](const Index& i) { return i.Primary(); });
    // SQLite cannot give an existing table a primary key.
    throw EngineError(has_primary ? errors::kPrimaryKeyExists : errors::kInvalidOperation);
  }
  connection.Run(CreateIndexSql(table, index));
}

}  // namespace kalimo::detail
