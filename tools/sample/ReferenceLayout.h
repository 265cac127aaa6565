// The reference layouts of the catalogue and release databases: the SQL that
// creates their tables, keys and indexes. The sample generator and the test
// fixtures build their databases from it; the update itself never does.
//
// Types: whole numbers INTEGER (32-bit), small codes SMALLINT, names
// VARCHAR(n), long texts TEXT, pictures BLOB; every text column compares
// without regard to case (COLLATE NOCASE), so its key or index serves the
// criteria of the merge. Every key is a PRIMARY KEY; a single-column numeric
// key is declared INT, because an INTEGER PRIMARY KEY would be SQLite's row id,
// which fills in a missing key instead of refusing it. In the catalogue every
// key column is NOT NULL; the release database leaves keys nullable so that a
// test can hold the odd rows (empty keys) that the merge must pass over.
// The laboratory name, the one text key, refuses the empty text in the
// catalogue (CONSTRAINT "Nom Labo_zl" CHECK, the engine's zero-length rule).
// PHOTOS has the named primary index "IPictureIndex", as the photos section
// makes it.
// The catalogue's only FOREIGN KEY ties a sub-group to its symptom group: the
// symptoms section relies on a catalogue that refuses an orphan sub-group.
#pragma once

#include <string>
#include <vector>

namespace kalimo {

class Database;

namespace layout {

enum class Layout {
  // The host's catalogue of release 33, before the schema upgrade: without
  // ProfilNutri, PHOTOS, the three IndexParent fields, Systeme.LastRemede and
  // Systeme.LastUpdate (Systeme holds a Version text instead).
  kCatalogue33,
  // The catalogue as a release-34 update leaves it: every field and table of
  // kCatalogue33 plus those the schema upgrade and the photos section add.
  kCatalogue34,
  // KalimoUD.mdb of release 34: the upgraded tables, PHOTOS, ProfilNutri and
  // the release-only TriageRem, TriageGrSymp and RemedesSupprimer.
  kRelease34,
};

// The statements that create the layout in an empty database, tables first
// (in an order that satisfies the foreign key), then indexes.
std::vector<std::string> LayoutDdl(Layout layout);
inline std::vector<std::string> CatalogueRelease33Ddl() { return LayoutDdl(Layout::kCatalogue33); }
inline std::vector<std::string> CatalogueRelease34Ddl() { return LayoutDdl(Layout::kCatalogue34); }
inline std::vector<std::string> ReleaseDatabaseDdl() { return LayoutDdl(Layout::kRelease34); }

// Runs LayoutDdl(layout) on `database` (an empty one) in one transaction.
void CreateLayout(Database& database, Layout layout);

// The tables of a layout, in creation order.
std::vector<std::string> LayoutTables(Layout layout);

// The field of Systeme that a release-33 catalogue holds in place of the
// release fields: the catalogue's own version text. Not used by the update.
inline constexpr const char* kSystemeVersion = "Version";

struct TableField {
  std::string table;
  std::string field;
  friend bool operator==(const TableField&, const TableField&) = default;
};

// The fields of existing tables that a release-34 update adds to a release-33
// catalogue (the three IndexParent fields, LastRemede, LastUpdate), and the
// tables it adds (ProfilNutri by the schema upgrade, PHOTOS by the photos
// section).
std::vector<TableField> Release34AddedFields();
std::vector<std::string> Release34AddedTables();

}  // namespace layout
}  // namespace kalimo
