#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/TextEquality.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/Criterion.h"
#include "catalogue/detail/RecordsetImpl.h"
#include "catalogue/detail/Schema.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

struct Column {
  std::string name;  // the base table's column
  std::string quoted;  // name as an SQL identifier, made once: searches name it at every row
  ColumnType type;
  std::optional<Value> default_value;
};

struct BaseTable {
  std::string name;
  std::vector<Column> columns;  // every column of the table

  const Column* Find(std::string_view column) const {
    for (const Column& c : columns) {
      if (EqualsNoCase(c.name, column)) return &c;
    }
    return nullptr;
  }
};

// The statements that can list the query's rowids in query order, best first:
// the column list replaced by the rowid (reads no column), then unqualified,
// then the rowid put in front of the columns (for ORDER BY on an alias).
std::vector<std::string> KeysetCandidates(const std::string& sql, const std::string& base) {
  std::vector<std::string> out;
  std::optional<size_t> select = FindTopLevelKeyword(sql, "SELECT");
  if (!select) return out;
  size_t after_select = *select + 6;
  std::string rowid = QuoteIdentifier(base) + ".rowid";
  if (std::optional<size_t> from = FindTopLevelKeyword(sql, "FROM", after_select)) {
    out.push_back("SELECT " + rowid + " " + sql.substr(*from));
    out.push_back("SELECT rowid " + sql.substr(*from));
  }
  out.push_back("SELECT " + rowid + ", " + sql.substr(after_select));
  return out;
}

}  // namespace

// What every dynaset of one query text shares, built once per schema version:
// its fields, its base table and the texts of the statements it runs.
struct DynasetShape {
  std::vector<std::string> names;  // the recordset's field names
  BaseTable table;
  std::vector<size_t> columns;  // per field: its column in table.columns
  std::string keyset_sql;
  std::string row_sql;
  std::optional<size_t> rowid_alias;  // the INTEGER PRIMARY KEY column, if any
  bool rowid_alias_required = false;
  TableFacts facts;  // see TableInfo
  // Update and search statements by the columns they name, made on first use.
  std::vector<std::pair<std::vector<size_t>, std::string>> update_sql;
  std::vector<std::pair<std::vector<std::string>, std::string>> find_sql;  // by the terms' conditions
};

namespace {

// Query texts that vary (numbers pasted in) must not grow the shapes for ever.
constexpr size_t kMaxDynasetShapes = 256;

std::shared_ptr<DynasetShape> BuildShape(Connection& connection, const std::string& sql) {
  auto shape = std::make_shared<DynasetShape>();
  std::string base;
  std::vector<std::string> origins;
  {
    Statement query = connection.Prepare(sql);
    int count = query.ColumnCount();
    for (int i = 0; i < count; ++i) {
      const char* table = sqlite3_column_table_name(query.Handle(), i);
      const char* origin = sqlite3_column_origin_name(query.Handle(), i);
      if (table == nullptr || origin == nullptr) throw EngineError(errors::kNotUpdatable);
      if (i == 0) base = table;
      if (!EqualsNoCase(base, table)) throw EngineError(errors::kNotUpdatable);
      shape->names.push_back(query.ColumnName(i));
      origins.push_back(origin);
    }
    if (count == 0) throw EngineError(errors::kNotUpdatable);
  }
  std::shared_ptr<const TableInfo> info = DescribeTable(connection, base);
  if (!info) throw EngineError(errors::kNotUpdatable);
  shape->table.name = info->name;
  for (const kalimo::Field& f : info->fields) {
    shape->table.columns.push_back({f.Name(), QuoteIdentifier(f.Name()), {f.Type(), f.Size()}, f.DefaultValue()});
  }
  if (!info->rowid_alias.empty()) {
    const Column* alias = shape->table.Find(info->rowid_alias);
    if (alias) shape->rowid_alias = static_cast<size_t>(alias - shape->table.columns.data());
  }
  shape->rowid_alias_required = info->rowid_alias_required;
  shape->facts = info->facts;
  for (const std::string& origin : origins) {
    const Column* column = shape->table.Find(origin);
    if (!column) throw EngineError(errors::kNotUpdatable);
    shape->columns.push_back(static_cast<size_t>(column - shape->table.columns.data()));
  }

  for (const std::string& candidate : KeysetCandidates(sql, shape->table.name)) {
    try {
      Statement probe = connection.Prepare(candidate);
      shape->keyset_sql = candidate;
      break;
    } catch (const EngineError&) {
    }
  }
  if (shape->keyset_sql.empty()) throw EngineError(errors::kNotUpdatable);  // no rowid: WITHOUT ROWID table

  shape->row_sql = "SELECT ";
  for (size_t i = 0; i < shape->columns.size(); ++i) {
    if (i > 0) shape->row_sql += ", ";
    shape->row_sql += QuoteIdentifier(shape->table.columns[shape->columns[i]].name);
  }
  shape->row_sql += " FROM " + QuoteIdentifier(shape->table.name) + " WHERE rowid = ?";
  return shape;
}

// The shape of `sql`, from the connection's cache when the schema is unchanged.
std::shared_ptr<DynasetShape> ShapeOf(Connection& connection, const std::string& sql) {
  SyncSchemaVersion(connection);
  auto found = connection.dynaset_shapes.find(sql);
  if (found != connection.dynaset_shapes.end()) return found->second;
  std::shared_ptr<DynasetShape> shape = BuildShape(connection, sql);
  if (connection.dynaset_shapes.size() >= kMaxDynasetShapes) connection.dynaset_shapes.clear();
  connection.dynaset_shapes.emplace(sql, shape);
  return shape;
}

// The text made by `make` for the columns of `pending`, kept in `made` by
// those columns (in order).
template <typename Key, typename Pending, typename KeyOfEntry, typename Make>
const std::string& TextFor(std::vector<std::pair<Key, std::string>>& made, const Pending& pending,
                           KeyOfEntry key_of, Make make) {
  for (const auto& entry : made) {
    if (entry.first.size() != pending.size()) continue;
    bool same = true;
    for (size_t i = 0; i < pending.size() && same; ++i) same = entry.first[i] == key_of(pending[i]);
    if (same) return entry.second;
  }
  Key key;
  for (const auto& item : pending) key.push_back(key_of(item));
  made.emplace_back(std::move(key), make());
  return made.back().second;
}

// True when `whole` is exactly the number `real`: a double holds 2^53 + 1 as
// 2^53, so the integer is never turned into a double to compare.
bool SameNumber(std::int64_t whole, double real) {
  // -2^63 <= real < 2^63: the range where a double converts to a 64-bit integer.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(real >= -kTwoTo63 && real < kTwoTo63)) return false;
  const auto converted = static_cast<std::int64_t>(real);
  return converted == whole && static_cast<double>(converted) == real;
}

// A value set equals the row's own: numbers by their exact value (a column may
// hand back an integer for the double it was given), anything else exactly.
bool SameValue(const Value& set, const Value& held) {
  if (set.IsInteger() && held.IsDouble()) return SameNumber(set.AsInteger(), held.AsDouble());
  if (set.IsDouble() && held.IsInteger()) return SameNumber(held.AsInteger(), set.AsDouble());
  return set == held;
}

// The rows one run of a dynaset's query found: its keyset (read the first
// time it is needed), the current row and the rows added before the keyset
// was read.
struct QueryRows {
  bool loaded = false;
  std::vector<std::int64_t> keys;
  // Keys in rowid order (the usual case) are searched by bisection; otherwise
  // `positions` holds the first position of each key.
  bool sorted = true;
  std::unordered_map<std::int64_t, size_t> positions;
  std::vector<std::int64_t> added_before_load;
  std::optional<size_t> current;
  std::optional<std::vector<Value>> row;
};

// The statements a dynaset runs at every row, valid for one shape.
struct ShapeStatements {
  Statement keyset;
  Statement find;  // see FindStatement
  std::vector<std::string> find_conditions;  // the conditions find holds, in order
  // The last search's text before its value, when it was one term of a number
  // (see NumberAfterTermPrefix); find then holds its condition.
  std::string term_prefix;
  Statement row_read;
  Statement insert;  // see InsertStatement
  std::vector<size_t> insert_columns;  // the columns insert names, in order
  size_t insert_rows = 0;
  bool insert_by_count = false;
};

class Dynaset : public RecordsetImpl {
 public:
  Dynaset(std::shared_ptr<Connection> connection, const std::string& sql, const std::vector<Value>& parameters)
      : connection_(std::move(connection)), sql_(sql), parameters_(parameters), shape_(ShapeOf(*connection_, sql)) {}

  const std::vector<std::string>& FieldNames() const override { return shape_->names; }

  bool Eof() override {
    Load();
    return !rows_.current;
  }

  void MoveFirst() override {
    DropPending();
    Load();
    MoveTo(rows_.keys.empty() ? std::nullopt : std::optional<size_t>(0));
  }

  void MoveNext() override {
    DropPending();
    Load();
    if (!rows_.current) throw EngineError(errors::kNoCurrentRecord);
    size_t next = *rows_.current + 1;
    MoveTo(next < rows_.keys.size() ? std::optional<size_t>(next) : std::nullopt);
  }

  void FindFirst(const std::string& criterion) override {
    if (std::optional<Value> value = NumberAfterTermPrefix(criterion)) {
      DropPending();
      Load();
      statements_.find.Reset();
      statements_.find.BindAll({*value});
      Search(statements_.find);
      return;
    }
    std::vector<CriterionTerm> terms = ParseCriterion(criterion);
    DropPending();
    // One statement per criterion shape: SQLite finds the rows through an index where there is one.
    std::vector<std::string> conditions;
    std::vector<Value> values;
    conditions.reserve(terms.size());
    for (const CriterionTerm& term : terms) {
      const Column* column = shape_->table.Find(term.field);
      if (!column) throw EngineError(errors::kFieldNotRecognized);
      bool text_column = column->type.type == FieldType::kText || column->type.type == FieldType::kMemo ||
                         column->type.type == FieldType::kUnknown;
      if (term.value.IsText() && text_column) {
        TextCondition equal = TextEqualsCondition(column->quoted, term.value.AsText());
        conditions.push_back(std::move(equal.sql));
        for (Value& value : equal.parameters) values.push_back(std::move(value));
      } else {
        conditions.push_back(column->quoted + " = ?");
        values.push_back(term.value);
      }
    }
    Load();
    statements_.term_prefix.clear();  // until statements_.find holds this search's statement, bound
    Statement& find = FindStatement(conditions);
    find.BindAll(values);
    if (terms.size() == 1 && !terms.front().value.IsText()) {
      if (std::optional<size_t> start = OneTermValueStart(criterion)) {
        statements_.term_prefix = criterion.substr(0, *start);
      }
    }
    Search(find);
  }

  Value FieldAt(size_t index) override {
    if (mode_ != Mode::kNone) {
      const size_t column = shape_->columns[index];
      if (const Value* value = PendingValue(column)) return *value;
      if (mode_ == Mode::kAdd) return shape_->table.columns[column].default_value.value_or(Value());
    }
    return CurrentRow()[index];
  }

  void AddNew() override {
    DropPending();
    mode_ = Mode::kAdd;
  }

  void Edit() override {
    DropPending();
    rows_.row.reset();
    CurrentRow();  // 3021 without a current row, 3167 when it was deleted
    mode_ = Mode::kEdit;
    edit_key_ = rows_.keys[*rows_.current];
  }

  void SetField(const std::string& name, const Value& value) override {
    if (mode_ == Mode::kNone) throw EngineError(errors::kUpdateWithoutEdit);
    SetFieldOf(FieldIndex(name), value);
  }

  void SetFieldAt(size_t position, const Value& value) override {
    if (mode_ == Mode::kNone) throw EngineError(errors::kUpdateWithoutEdit);
    if (position >= shape_->names.size()) throw EngineError(errors::kItemNotFound);
    SetFieldOf(position, value);
  }

  void SetFieldOf(size_t index, const Value& value) {
    const size_t column = shape_->columns[index];
    Value stored = ConformValue(shape_->table.columns[column].type, value);
    if (mode_ == Mode::kEdit && !edit_changes_row_ && rows_.row && !SameValue(stored, (*rows_.row)[index])) {
      edit_changes_row_ = true;
    }
    for (auto& entry : pending_) {
      if (entry.first == column) {
        entry.second = std::move(stored);
        return;
      }
    }
    pending_.emplace_back(column, std::move(stored));
  }

  void Update() override {
    if (std::optional<EngineError> error = Write()) throw std::move(*error);
  }

  std::optional<EngineError> TryUpdate() override { return Write(); }

  std::optional<size_t> TryAddRows(const std::vector<std::string>& fields,
                                   const std::vector<Value>& values) override {
    // Rows added beside the keyset: a keyset read already would miss them.
    if (rows_.loaded || mode_ != Mode::kNone || !connection_->InTransaction()) return std::nullopt;
    if (!CountsPresentKeys()) return std::nullopt;
    if (fields.empty() || values.empty() || values.size() % fields.size() != 0) return std::nullopt;
    if (shape_->rowid_alias_required) return std::nullopt;  // its checks are the row's own
    const int limit = sqlite3_limit(connection_->Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    if (values.size() > static_cast<size_t>(limit)) return std::nullopt;
    std::vector<size_t> columns;
    std::vector<Value> stored;
    try {
      for (const std::string& field : fields) {
        const size_t column = shape_->columns[FieldIndex(field)];
        if (std::find(columns.begin(), columns.end(), column) != columns.end()) return std::nullopt;
        columns.push_back(column);
      }
      stored.reserve(values.size());
      for (size_t i = 0; i < values.size(); ++i) {
        stored.push_back(ConformValue(shape_->table.columns[columns[i % columns.size()]].type, values[i]));
      }
    } catch (const EngineError&) {
      return std::nullopt;  // refused row by row, where the account names it
    }
    return InsertRows(columns, stored);
  }

  void CancelUpdate() override {
    if (mode_ == Mode::kNone) throw EngineError(errors::kUpdateWithoutEdit);
    DropPending();
  }

  bool EditChangesRow() const override { return mode_ == Mode::kEdit && edit_changes_row_; }

  bool Requery(const std::vector<Value>& parameters) override {
    // As a new opening: the shape found again, so a schema changed since is seen.
    std::shared_ptr<DynasetShape> shape = ShapeOf(*connection_, sql_);
    const bool same_fields = shape == shape_ || shape->names == shape_->names;
    if (shape != shape_) {
      statements_ = ShapeStatements{};
      shape_ = std::move(shape);
    }
    parameters_ = parameters;
    DropPending();
    no_match_ = false;
    rows_ = QueryRows{};
    return same_fields;
  }

 private:
  enum class Mode { kNone, kAdd, kEdit };

  // A present key told by the rows an insert wrote (ON CONFLICT DO NOTHING).
  bool CountsPresentKeys() const { return connection_->fast_paths.CountsPresentKeys(shape_->facts); }

  // An Edit that changes nothing left unwritten.
  bool SkipsUnchangedEdits() const { return connection_->fast_paths.SkipsUnchangedEdits(shape_->facts); }

  void DropPending() {
    mode_ = Mode::kNone;
    pending_.clear();
    edit_changes_row_ = false;
  }

  const Value* PendingValue(size_t column) const {
    for (const auto& entry : pending_) {
      if (entry.first == column) return &entry.second;
    }
    return nullptr;
  }

  void MoveTo(std::optional<size_t> position) {
    rows_.current = position;
    rows_.row.reset();
  }

  // Reads the keyset the first time it is needed.
  void Load() {
    if (rows_.loaded) return;
    if (!statements_.keyset.Valid()) statements_.keyset = connection_->Prepare(shape_->keyset_sql);
    Statement& keyset = statements_.keyset;
    keyset.Reset();
    keyset.BindAll(parameters_);
    std::unordered_set<std::int64_t> added(rows_.added_before_load.begin(), rows_.added_before_load.end());
    std::vector<std::int64_t> keys;
    while (keyset.Step()) {
      std::int64_t key = keyset.ColumnInteger(0);
      if (added.count(key) == 0) keys.push_back(key);
    }
    keyset.Reset();  // no read left open on the table
    rows_.loaded = true;
    for (std::int64_t key : keys) Append(key);
    for (std::int64_t key : rows_.added_before_load) Append(key);
    rows_.added_before_load.clear();
    rows_.current = rows_.keys.empty() ? std::nullopt : std::optional<size_t>(0);
  }

  // Keys in rowid order (the usual case) are searched by bisection; otherwise
  // a map holds the first position of each key.
  void Append(std::int64_t key) {
    if (rows_.sorted && !rows_.keys.empty() && key <= rows_.keys.back()) {
      rows_.sorted = false;
      for (size_t i = 0; i < rows_.keys.size(); ++i) rows_.positions.emplace(rows_.keys[i], i);
    }
    if (!rows_.sorted) rows_.positions.emplace(key, rows_.keys.size());
    rows_.keys.push_back(key);
  }

  std::optional<size_t> PositionOf(std::int64_t key) const {
    if (rows_.sorted) {
      auto it = std::lower_bound(rows_.keys.begin(), rows_.keys.end(), key);
      if (it == rows_.keys.end() || *it != key) return std::nullopt;
      return static_cast<size_t>(it - rows_.keys.begin());
    }
    auto it = rows_.positions.find(key);
    if (it == rows_.positions.end()) return std::nullopt;
    return it->second;
  }

  const std::vector<Value>& CurrentRow() {
    Load();
    if (!rows_.current) throw EngineError(errors::kNoCurrentRecord);
    if (!rows_.row) {
      if (!statements_.row_read.Valid()) statements_.row_read = connection_->Prepare(shape_->row_sql);
      Statement& read = statements_.row_read;
      read.Reset();
      read.Bind(1, Value(rows_.keys[*rows_.current]));
      if (!read.Step()) throw EngineError(errors::kRecordDeleted);
      std::vector<Value> row;
      row.reserve(shape_->columns.size());
      for (size_t i = 0; i < shape_->columns.size(); ++i) row.push_back(read.Column(static_cast<int>(i)));
      read.Reset();  // no read left open on the table between rows
      rows_.row = std::move(row);
    }
    return *rows_.row;
  }

  // The row of the first match of the bound search `find`, in recordset order.
  void Search(Statement& find) {
    std::optional<size_t> best;
    while (find.Step()) {
      std::optional<size_t> position = PositionOf(find.ColumnInteger(0));
      if (position && (!best || *position < *best)) best = position;
    }
    find.Reset();  // no read left open on the table between searches
    no_match_ = !best;
    if (best) MoveTo(best);
  }

  // A merge loop searches each row by one term of the same field, its number
  // pasted in: when `criterion` is the last one-term search's text up to its
  // value followed by a number, that number, bound to the statement kept for
  // that search (the field and its condition are the same); otherwise nothing.
  std::optional<Value> NumberAfterTermPrefix(const std::string& criterion) const {
    const std::string& prefix = statements_.term_prefix;
    if (!connection_->fast_paths.ReusesNumberSearch() || prefix.empty() || !statements_.find.Valid() ||
        criterion.size() <= prefix.size() || criterion.compare(0, prefix.size(), prefix) != 0) {
      return std::nullopt;
    }
    std::optional<Value> value = ParseOneTermValue(std::string_view(criterion).substr(prefix.size()));
    if (!value || value->IsText()) return std::nullopt;
    return value;
  }

  // The search statement of `conditions`: kept while the searches keep that
  // form, since taking it from the connection's cache at every row hashes its text.
  Statement& FindStatement(const std::vector<std::string>& conditions) {
    if (statements_.find.Valid() && statements_.find_conditions == conditions) {
      statements_.find.Reset();
      return statements_.find;
    }
    const std::string& sql = TextFor(shape_->find_sql, conditions, [](const auto& term) { return term; }, [&] {
      std::string text = "SELECT rowid FROM " + QuoteIdentifier(shape_->table.name) + " WHERE ";
      for (size_t i = 0; i < conditions.size(); ++i) text += (i > 0 ? " AND " : "") + conditions[i];
      return text;
    });
    statements_.find.Release();
    statements_.find_conditions.clear();
    statements_.find = connection_->Prepare(sql);
    statements_.find_conditions = conditions;
    return statements_.find;
  }

  // SQLite fills a Null INTEGER PRIMARY KEY with a fresh number; a key
  // declared NOT NULL must refuse a Null instead, as any required field does.
  std::optional<EngineError> CheckRequiredRowidAlias(bool adding) const {
    if (!shape_->rowid_alias_required) return std::nullopt;
    for (const auto& entry : pending_) {
      if (entry.first == shape_->rowid_alias) {
        if (entry.second.IsNull()) return EngineError(errors::kValueRequired);
        return std::nullopt;
      }
    }
    if (adding) return EngineError(errors::kValueRequired);
    return std::nullopt;
  }

  // Writes the pending row. A refusal is handed back, not raised: loops that
  // offer rows the table already holds meet many of them. A refused row stays
  // pending; SQLite undoes the refused statement alone.
  std::optional<EngineError> Write() {
    try {
      std::optional<EngineError> error;
      switch (mode_) {
        case Mode::kNone:
          return EngineError(errors::kUpdateWithoutEdit);
        case Mode::kAdd:
          error = Insert();
          break;
        case Mode::kEdit:
          error = Rewrite();
          break;
      }
      if (error) return error;
    } catch (EngineError& e) {
      return std::move(e);
    }
    DropPending();
    rows_.row.reset();
    return std::nullopt;
  }

  std::optional<EngineError> Insert() {
    if (std::optional<EngineError> error = CheckRequiredRowidAlias(true)) return error;
    const bool by_count = CountsPresentKeys() && !pending_.empty();
    std::vector<size_t>& columns = pending_columns_;
    columns.clear();
    for (const auto& entry : pending_) columns.push_back(entry.first);
    Statement* insert = InsertStatement(columns, 1, by_count);
    if (insert == nullptr) return EngineError(errors::kNotUpdatable);  // not reached: one row always prepares
    for (size_t i = 0; i < pending_.size(); ++i) insert->Bind(static_cast<int>(i + 1), pending_[i].second);
    if (std::optional<EngineError> error = insert->TryRun()) return error;
    if (by_count && sqlite3_changes(connection_->Handle()) == 0) return EngineError(errors::kDuplicateKey);
    std::int64_t key = sqlite3_last_insert_rowid(connection_->Handle());
    if (rows_.loaded) {
      Append(key);
    } else {
      rows_.added_before_load.push_back(key);
    }
    return std::nullopt;
  }

  // The one INSERT of the dynaset: `rows` rows of `columns`; with `by_count`
  // a present key writes nothing instead of failing the statement (merges offer
  // many present keys, and SQLite's error path costs more than the insert).
  // The statement is kept while the rows keep that form: taking it from the
  // connection's cache at every row hashes its text. Nothing when the engine
  // refuses a statement that large.
  Statement* InsertStatement(const std::vector<size_t>& columns, size_t rows, bool by_count) {
    const ShapeStatements& kept = statements_;
    if (kept.insert.Valid() && kept.insert_columns == columns && kept.insert_rows == rows &&
        kept.insert_by_count == by_count) {
      return &statements_.insert;
    }
    std::string sql = "INSERT INTO " + QuoteIdentifier(shape_->table.name);
    if (columns.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names;
      std::string row = "(";
      for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) names += ", ", row += ", ";
        names += QuoteIdentifier(shape_->table.columns[columns[i]].name);
        row += "?";
      }
      row += ")";
      sql += " (" + names + ") VALUES ";
      for (size_t i = 0; i < rows; ++i) sql += (i > 0 ? ", " : "") + row;
      if (by_count) sql += " ON CONFLICT DO NOTHING";
    }
    statements_.insert.Release();
    try {
      statements_.insert = connection_->Prepare(sql);
    } catch (const EngineError&) {
      if (rows == 1) throw;
      return nullptr;
    }
    statements_.insert_columns = columns;
    statements_.insert_rows = rows;
    statements_.insert_by_count = by_count;
    return &statements_.insert;
  }

  // The rows in one statement inside a savepoint: a statement that fails
  // may have written some of them (a FAIL conflict), the savepoint none. A
  // failing disk is no refusal of the rows: it is raised at once.
  std::optional<size_t> InsertRows(const std::vector<size_t>& columns, const std::vector<Value>& values) {
    Statement* insert = InsertStatement(columns, values.size() / columns.size(), true);
    if (insert == nullptr) return std::nullopt;
    for (size_t i = 0; i < values.size(); ++i) insert->Bind(static_cast<int>(i + 1), values[i]);
    connection_->BeginTransaction();
    if (std::optional<EngineError> error = insert->TryRun()) {
      // A failure that lost the whole transaction (disk full, I/O) took the savepoint with it.
      if (connection_->InTransaction()) connection_->RollbackTransaction();
      if (error->EndsRun()) throw std::move(*error);
      return std::nullopt;
    }
    const auto added = static_cast<size_t>(sqlite3_changes(connection_->Handle()));
    connection_->CommitTransaction();
    return added;
  }

  std::optional<EngineError> Rewrite() {
    if (pending_.empty()) return std::nullopt;
    // Values equal to the row's own change nothing: no statement runs (the
    // ordering section, and a second run, set most rows to what they hold).
    if (rows_.row && !edit_changes_row_ && SkipsUnchangedEdits()) return std::nullopt;
    if (std::optional<EngineError> error = CheckRequiredRowidAlias(false)) return error;
    const std::string& sql = TextFor(shape_->update_sql, pending_, [](const auto& entry) { return entry.first; }, [&] {
      std::string text = "UPDATE " + QuoteIdentifier(shape_->table.name) + " SET ";
      for (size_t i = 0; i < pending_.size(); ++i) {
        if (i > 0) text += ", ";
        text += QuoteIdentifier(shape_->table.columns[pending_[i].first].name) + " = ?";
      }
      return text + " WHERE rowid = ?";
    });
    Statement update = connection_->Prepare(sql);
    for (size_t i = 0; i < pending_.size(); ++i) update.Bind(static_cast<int>(i + 1), pending_[i].second);
    update.Bind(static_cast<int>(pending_.size() + 1), Value(edit_key_));
    if (std::optional<EngineError> error = update.TryRun()) return error;
    if (sqlite3_changes(connection_->Handle()) == 0) return EngineError(errors::kRecordDeleted);
    // A new INTEGER PRIMARY KEY value is a new rowid: the keyset follows the row.
    if (shape_->rowid_alias) {
      for (const auto& entry : pending_) {
        if (entry.first == *shape_->rowid_alias && entry.second.AsInteger() != edit_key_) {
          Rekey(*rows_.current, entry.second.AsInteger());
        }
      }
    }
    return std::nullopt;
  }

  void Rekey(size_t position, std::int64_t key) {
    rows_.keys[position] = key;
    bool in_order = (position == 0 || rows_.keys[position - 1] < key) &&
                    (position + 1 == rows_.keys.size() || key < rows_.keys[position + 1]);
    if (rows_.sorted && in_order) return;
    rows_.sorted = false;
    rows_.positions.clear();
    for (size_t i = 0; i < rows_.keys.size(); ++i) rows_.positions.emplace(rows_.keys[i], i);
  }

  std::shared_ptr<Connection> connection_;  // declared first: outlives the statements
  std::string sql_;
  std::vector<Value> parameters_;
  // Shared with every dynaset of the same text; the write texts it keeps grow.
  std::shared_ptr<DynasetShape> shape_;

  // What one run of the query found, made anew by each Requery.
  QueryRows rows_;

  Mode mode_ = Mode::kNone;
  std::int64_t edit_key_ = 0;
  std::vector<std::pair<size_t, Value>> pending_;  // column of the table, value, in the order set
  bool edit_changes_row_ = false;  // a field was set to a value other than the row's own

  // Statements run at every row, kept while the shape is the same.
  ShapeStatements statements_;
  std::vector<size_t> pending_columns_;  // reused by Insert, which runs at every row
};

}  // namespace

std::unique_ptr<RecordsetImpl> MakeDynaset(std::shared_ptr<Connection> connection, const std::string& sql,
                                           const std::vector<Value>& parameters) {
  return std::make_unique<Dynaset>(std::move(connection), sql, parameters);
}

}  // namespace kalimo::detail
