/*
 * Describes the tables of three database layouts once, in one list, and derives from it the SQL
 * that creates each layout and the lists of what release 34 adds. Every table, column and index
 * carries a Since mark, and Present decides from that mark whether it belongs to a given layout.
 * CreateTable turns one table into a statement, LayoutDdl collects the statements and CreateLayout
 * runs them in a transaction. A change to the list thus reaches the created databases and the name
 * lists together.
 */
#include "sample/ReferenceLayout.h"

#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "catalogue/CommitGuard.h"

namespace kalimo::layout {
namespace {

namespace t = tables;
namespace f = fields;

// Where a table or field exists.
enum class Since {
  kAlways,        // catalogue 33, catalogue 34 and release
  kRelease34,     // catalogue 34 and release: added by the update
  kReleaseOnly,   // release database only
};

// A column as it goes into CREATE TABLE. The default is SQL text copied as it stands after
// DEFAULT; null leaves the clause out.
struct ColumnSpec {
  const char* name;
  // INT and INTEGER are not interchangeable in SQLite: a sole key column declared INTEGER would
  // become an alias of the rowid. The single-column number keys here are INT or SMALLINT and so
  // remain ordinary columns.
  const char* type;  // declared type; texts get COLLATE NOCASE
  Since since = Since::kAlways;
  const char* default_value = nullptr;
};

// An index on one column. Its mark must be no earlier than that of the column, or the index would
// name a column the layout lacks.
struct IndexSpec {
  const char* name;
  const char* column;
  Since since;
};

// A reference from one column to one parent column, written only in the two catalogue layouts.
struct ForeignKeySpec {
  const char* column;
  const char* parent_table;
  const char* parent_column;
};

// The list below fills this by position, with {} for members it skips, so a new member belongs at
// the end or every entry after its place must be adjusted.
struct TableSpec {
  const char* name;
  Since since;
  std::vector<ColumnSpec> columns;
  // The key, a PRIMARY KEY. Empty: no key.
  std::vector<const char*> key = {};
  // The key of the release database when it differs (ProfilNutri has none in
  // the catalogue, as the schema upgrade makes it, but one in the release).
  std::vector<const char*> release_key = {};
  std::vector<IndexSpec> indexes = {};
  std::vector<ForeignKeySpec> catalogue_foreign_keys = {};
  // PHOTOS carries a named primary index on PictureIndex, as the photos
  // section makes it (a PRIMARY KEY constraint named after the index).
  const char* named_primary_index = nullptr;
};

// Built on the first call and shared from then on. The order of the entries is the order of the
// CREATE TABLE statements and of the names LayoutTables returns, so moving one shows in both.
const std::vector<TableSpec>& Tables() {
  static const std::vector<TableSpec> kTables = {
      {t::kRoot, Since::kAlways,
       {{f::kIndexRoot, "INT"}, {f::kNomRoot, "VARCHAR(50)"}, {f::kType, "SMALLINT"}},
       {f::kIndexRoot}},
      {t::kLabos, Since::kAlways,
       {{f::kNomLabo, "VARCHAR(50)"}, {f::kAdresseLabo, "VARCHAR(255)"}, {f::kImageLabo, "BLOB"}},
       {f::kNomLabo}},
      {t::kGroupeDeRemedes, Since::kAlways,
       {{f::kIndexGroupeRem, "INT"},
        {f::kNomGroupeRem, "VARCHAR(100)"},
        {f::kIndexRoot, "INTEGER"},
        {f::kIndexParent, "INTEGER", Since::kRelease34, "0"}},
       {f::kIndexGroupeRem},
       {},
       {{indexes::kIndexGrIndexParent, f::kIndexParent, Since::kRelease34}}},
      {t::kRemedes, Since::kAlways,
       {{f::kIndexRemede, "INT"},
        {f::kIndexGroupeRem, "INTEGER"},
        {f::kNomRemede, "VARCHAR(100)"},
        {f::kNomRemedeFrancais, "VARCHAR(100)"},
        {f::kDescription, "TEXT"},
        {f::kImageDuRemede, "VARCHAR(255)"},
        {f::kNomLabo, "VARCHAR(50)"}},
       {f::kIndexRemede}},
      {t::kGroupeDeSymptomes, Since::kAlways,
       {{f::kIndexGroupeSymp, "INT"}, {f::kNomGroupeSymp, "VARCHAR(100)"}, {f::kIndexRoot, "INTEGER"}},
       {f::kIndexGroupeSymp}},
      {t::kSousGroupeDeSymptomes, Since::kAlways,
       {{f::kIndexSousGroupeSymp, "INT"},
        {f::kIndexGroupeSymp, "INTEGER"},
        {f::kNomSousGroupeSymp, "VARCHAR(100)"},
        {f::kIndexParent, "INTEGER", Since::kRelease34, "0"}},
       {f::kIndexSousGroupeSymp},
       {},
       {{indexes::kIndexSgsIndexParent, f::kIndexParent, Since::kRelease34}},
       {{f::kIndexGroupeSymp, t::kGroupeDeSymptomes, f::kIndexGroupeSymp}}},
      {t::kSymptomes, Since::kAlways,
       {{f::kIndexSymptome, "INT"},
        {f::kNomSymptome, "VARCHAR(255)"},
        {f::kIndexSousGroupeSymp, "INTEGER"},
        {f::kDetailSymptome, "TEXT"}},
       {f::kIndexSymptome}},
      {t::kGroupeLocalisations, Since::kAlways,
       {{f::kIndexGroupeLoc, "INT"},
        {f::kNomGroupeLoc, "VARCHAR(100)"},
        {f::kIndexRoot, "INTEGER"},
        {f::kIndexParent, "INTEGER", Since::kRelease34, "0"}},
       {f::kIndexGroupeLoc},
       {},
       {{indexes::kIndexGlIndexParent, f::kIndexParent, Since::kRelease34}}},
      {t::kLocalisations, Since::kAlways,
       {{f::kIndexLoc, "INT"}, {f::kIndexGroupeLoc, "INTEGER"}, {f::kNomLoc, "VARCHAR(100)"}},
       {f::kIndexLoc}},
      {t::kLiensRemedeSymptome, Since::kAlways,
       {{f::kIndexRemede, "INTEGER"}, {f::kIndexSymptome, "INTEGER"}, {f::kCoef, "SMALLINT"}},
       {f::kIndexRemede, f::kIndexSymptome}},
      {t::kLiensSympLoc, Since::kAlways,
       {{f::kIndexLoc, "INTEGER"}, {f::kIndexSymptome, "INTEGER"}, {f::kCoef, "SMALLINT"}},
       {f::kIndexLoc, f::kIndexSymptome}},
      {t::kLiensRemLoc, Since::kAlways,
       {{f::kIndexLoc, "INTEGER"}, {f::kIndexRemede, "INTEGER"}, {f::kCoef, "SMALLINT"}},
       {f::kIndexLoc, f::kIndexRemede}},
      {t::kPointsAcu, Since::kAlways,
       {{f::kIndexRemede, "INTEGER"},
        {f::kIndexImageAcu, "INTEGER"},
        {f::kAbcisse, "SMALLINT"},
        {f::kOrdonnee, "SMALLINT"},
        {f::kRayon, "SMALLINT"},
        {f::kCouleur, "INTEGER"}},
       {f::kIndexRemede, f::kIndexImageAcu}},
      {t::kPhotos, Since::kRelease34,
       {{f::kPictureIndex, "INT"},
        {f::kPictureName, "VARCHAR(50)"},
        {f::kExtension, "VARCHAR(8)"},
        {f::kPicture, "BLOB"}},
       {},
       {},
       {},
       {},
       indexes::kIPictureIndex},
      {t::kProfilNutri, Since::kRelease34,
       {{f::kIndex, "SMALLINT"},
        {f::kNomProfil, "VARCHAR(64)"},
        {f::kAgeMin100, "SMALLINT"},
        {f::kAgeMax100, "SMALLINT"},
        {f::kSexe, "SMALLINT"},
        {f::kDetail, "TEXT"},
        {f::kCommentaire, "TEXT"}},
       {},
       {f::kIndex}},
      {t::kSysteme, Since::kAlways,
       {{kSystemeVersion, "VARCHAR(20)"},
        {f::kLastRemede, "INTEGER", Since::kRelease34, "0"},
        {f::kLastUpdate, "INTEGER", Since::kRelease34, "0"}},
       {}},
      {t::kTriageRem, Since::kReleaseOnly,
       {{f::kIndexRemede, "INT"}, {f::kIndexGroupeRem, "INTEGER"}},
       {f::kIndexRemede}},
      {t::kTriageGrSymp, Since::kReleaseOnly,
       {{f::kIndexGroupeSymp, "INT"}, {f::kIndexRoot, "INTEGER"}, {f::kNomGroupeSymp, "VARCHAR(100)"}},
       {f::kIndexGroupeSymp}},
      {t::kRemedesSupprimer, Since::kReleaseOnly, {{f::kIndexRemede, "INT"}}, {f::kIndexRemede}},
  };
  return kTables;
}

// Tells whether something with this mark exists in the layout. The index on IndexParent, marked
// kRelease34, is thus absent from catalogue 33 and present in catalogue 34 and the release.
bool Present(Since since, Layout layout) {
  switch (since) {
    case Since::kAlways:
      return true;
    case Since::kRelease34:
      return layout != Layout::kCatalogue33;
    case Since::kReleaseOnly:
      return layout == Layout::kRelease34;
  }
  // Reached only with a value outside the enumeration, as every enumerator returns above.
  return false;
}

// Quotes make names with blanks usable. A double quote inside the name is not doubled, so names
// must not contain one.
std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

// Matches the start for VARCHAR, so that any length counts as text, and the whole word for TEXT.
bool IsText(const std::string& type) { return type.starts_with("VARCHAR") || type == "TEXT"; }

// Two names a and b give "a", "b"; an empty list gives an empty string, which CreateTable avoids
// by testing the key first.
std::string QuotedList(const std::vector<const char*>& names) {
  std::string list;
  for (const char* name : names) {
    if (!list.empty()) list += ", ";
    list += Quoted(name);
  }
  return list;
}

// Assembles one statement: the columns present in the layout, then the key, then the foreign keys,
// since SQLite wants table constraints after the columns. The caller has already checked that the
// table itself belongs to the layout.
std::string CreateTable(const TableSpec& table, Layout layout) {
  const bool catalogue = layout != Layout::kRelease34;
  // The release key counts only where one is given; for the other tables the release uses the
  // common key. ProfilNutri therefore gets a key in the release and none in catalogue 34.
  const std::vector<const char*>& key =
      (!catalogue && !table.release_key.empty()) ? table.release_key : table.key;
  std::string sql = "CREATE TABLE " + Quoted(table.name) + " (";
  bool first = true;
  for (const ColumnSpec& column : table.columns) {
    // Skipped before the separator is written, so a left-out column leaves no stray comma. Systeme
    // in catalogue 33 keeps one column out of three.
    if (!Present(column.since, layout)) continue;
    sql += first ? "\n  " : ",\n  ";
    first = false;
    sql += Quoted(column.name) + " " + column.type;
    // Comparisons on the column then ignore the case of ASCII letters, and so does the uniqueness
    // of a text key: two laboratories cannot differ only in that.
    if (IsText(column.type)) sql += " COLLATE NOCASE";
    bool in_key = false;
    // Compares the characters through std::string, as comparing two const char* would compare
    // addresses.
    for (const char* k : key) in_key = in_key || std::string(k) == column.name;
    const bool named_primary =
        table.named_primary_index != nullptr && std::string(column.name) == f::kPictureIndex;
    // Written out because SQLite otherwise accepts Null in such primary key columns. In the
    // release only the column of the named key gets it.
    if ((catalogue && in_key) || named_primary) sql += " NOT NULL";
    // A laboratory is known by its name: the catalogue refuses an empty one.
    if (catalogue && in_key && IsText(column.type)) {
      // NOT NULL is still needed beside this, because a CHECK that evaluates to Null passes.
      sql += std::string(" CONSTRAINT \"") + column.name + "_zl\" CHECK (" + Quoted(column.name) +
             " <> '')";
    }
    if (column.default_value != nullptr) sql += std::string(" DEFAULT ") + column.default_value;
  }
  if (!key.empty()) sql += ",\n  PRIMARY KEY (" + QuotedList(key) + ")";
  // SQLite allows one primary key per table, so a table with a named one must leave its key lists
  // empty, as PHOTOS does.
  if (table.named_primary_index != nullptr) {
    sql += ",\n  CONSTRAINT " + Quoted(table.named_primary_index) + " PRIMARY KEY (" +
           Quoted(f::kPictureIndex) + ")";
  }
  if (catalogue) {
    for (const ForeignKeySpec& fk : table.catalogue_foreign_keys) {
      sql += ",\n  FOREIGN KEY (" + Quoted(fk.column) + ") REFERENCES " + Quoted(fk.parent_table) +
             " (" + Quoted(fk.parent_column) + ")";
    }
  }
  sql += "\n)";
  return sql;
}

}  // namespace

// Tables come first and indexes in a second pass, so each index finds its table. Catalogue 33
// gives 14 tables and no index, catalogue 34 gives 16 tables and 3 indexes, and the release 19
// tables and 3 indexes.
std::vector<std::string> LayoutDdl(Layout layout) {
  std::vector<std::string> ddl;
  for (const TableSpec& table : Tables()) {
    if (Present(table.since, layout)) ddl.push_back(CreateTable(table, layout));
  }
  for (const TableSpec& table : Tables()) {
    if (!Present(table.since, layout)) continue;
    for (const IndexSpec& index : table.indexes) {
      if (!Present(index.since, layout)) continue;
      ddl.push_back("CREATE INDEX " + Quoted(index.name) + " ON " + Quoted(table.name) + " (" +
                    Quoted(index.column) + ")");
    }
  }
  return ddl;
}

// Expects a database without these tables, since the statements have no IF NOT EXISTS and SQLite
// refuses a name already taken. Commit is reached only after every statement has run, so a failure
// part way does not commit a partial layout.
void CreateLayout(Database& database, Layout layout) {
  CommitGuard transaction(database);
  for (const std::string& statement : LayoutDdl(layout)) database.Execute(statement);
  transaction.Commit();
}

std::vector<std::string> LayoutTables(Layout layout) {
  std::vector<std::string> names;
  for (const TableSpec& table : Tables()) {
    if (Present(table.since, layout)) names.emplace_back(table.name);
  }
  return names;
}

// Lists columns added to tables that exist in every layout, five in all: IndexParent in three
// group tables and two in Systeme. The columns of wholly new tables are left out, as
// Release34AddedTables names those tables.
std::vector<TableField> Release34AddedFields() {
  std::vector<TableField> added;
  for (const TableSpec& table : Tables()) {
    if (table.since != Since::kAlways) continue;
    for (const ColumnSpec& column : table.columns) {
      if (column.since == Since::kRelease34) added.push_back({table.name, column.name});
    }
  }
  return added;
}

std::vector<std::string> Release34AddedTables() {
  std::vector<std::string> added;
  for (const TableSpec& table : Tables()) {
    // Tests the mark itself instead of calling Present, so release-only tables are not included;
    // the result is PHOTOS and ProfilNutri.
    if (table.since == Since::kRelease34) added.emplace_back(table.name);
  }
  return added;
}

}  // namespace kalimo::layout
