/*
 * Holds the reference layouts to the rules that other tests rely on. Databases are created empty
 * in a temporary folder, then examined in two ways: by reading back their table definitions, and
 * by inserting rows to see which engine error comes out. The catalogue layouts must enforce keys,
 * required values and the link from sub-group to group, while the release layout must accept
 * orphans and incomplete keys. The lists of what release 34 adds are checked against the
 * difference actually found between the two catalogues.
 */
#include "sample/ReferenceLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

#include "ErrorNumber.h"
#include "TableLayout.h"
#include "TempDir.h"
#include "TestDatabases.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/EngineError.h"
#include "catalogue/Recordset.h"
#include "catalogue/TableDef.h"

namespace kalimo::layout {
// Readable failure messages.
void PrintTo(const TableField& field, std::ostream* out) { *out << field.table << "." << field.field; }
}  // namespace kalimo::layout

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;
using layout::Layout;

// Returns a set, so the order of the fields in the table plays no part in the comparisons and
// contains() can look a name up.
std::set<std::string> FieldNames(Database& database, const std::string& table) {
  std::set<std::string> names;
  for (const Field& field : database.TableDefs(table).AllFields()) names.insert(field.Name());
  return names;
}

TEST(ReferenceLayoutTest, EveryTableOfEachLayoutExistsAfterCreation) {
  TempDir dir;
  for (Layout layout : {Layout::kCatalogue33, Layout::kCatalogue34, Layout::kRelease34}) {
    // The layout's number goes into the file name because the databases share one folder and each
    // needs a path that doesn't exist yet.
    Database database = MakeCatalogue(dir.File("db" + std::to_string(static_cast<int>(layout))), layout);
    for (const std::string& table : layout::LayoutTables(layout)) {
      // An expected number of 0 means that no error is raised.
      EXPECT_ENGINE_ERROR(database.TableDefs(table), 0) << table;
    }
  }
}

// Finds the difference by looking up each table of the new layout in the old catalogue, then
// comparing field names both ways. The result must equal the list written here as well as the
// declared lists, so an addition to the layout has to be made in all of them.
TEST(ReferenceLayoutTest, Catalogue33LacksExactlyWhatRelease34Adds) {
  TempDir dir;
  Database old_catalogue = MakeCatalogue(dir.File("c33.mdb"), Layout::kCatalogue33);
  Database new_catalogue = MakeCatalogue(dir.File("c34.mdb"), Layout::kCatalogue34);

  std::vector<std::string> added_tables;
  std::vector<layout::TableField> added_fields;
  for (const std::string& table : layout::LayoutTables(Layout::kCatalogue34)) {
    const int lookup = ErrorNumberOf([&] { old_catalogue.TableDefs(table); });
    // A missing table is noted as a whole; its fields are not listed among the added fields.
    if (lookup == errors::kItemNotFound) {
      added_tables.push_back(table);
      continue;
    }
    // With any other error the old fields can't be read, so the comparison stops here.
    ASSERT_EQ(lookup, 0) << table;
    const std::set<std::string> old_fields = FieldNames(old_catalogue, table);
    for (const std::string& field : FieldNames(new_catalogue, table)) {
      if (!old_fields.contains(field)) added_fields.push_back({table, field});
    }
    // The other direction: the newer layout may add fields but must not drop any.
    for (const std::string& field : old_fields) {
      EXPECT_TRUE(FieldNames(new_catalogue, table).contains(field)) << table << "." << field;
    }
  }
  std::sort(added_tables.begin(), added_tables.end());
  // Only the found names are sorted, so the names written here must already be in alphabetical
  // order.
  EXPECT_EQ(added_tables, (std::vector<std::string>{t::kPhotos, t::kProfilNutri}));
  // Orders by table and then by field. It serves only to bring the lists into the same order
  // before they are compared.
  auto by_name = [](const layout::TableField& a, const layout::TableField& b) {
    return std::tie(a.table, a.field) < std::tie(b.table, b.field);
  };
  std::sort(added_fields.begin(), added_fields.end(), by_name);
  std::vector<layout::TableField> expected = {{t::kGroupeLocalisations, f::kIndexParent},
                                              {t::kGroupeDeRemedes, f::kIndexParent},
                                              {t::kSousGroupeDeSymptomes, f::kIndexParent},
                                              {t::kSysteme, f::kLastRemede},
                                              {t::kSysteme, f::kLastUpdate}};
  std::sort(expected.begin(), expected.end(), by_name);
  EXPECT_EQ(added_fields, expected);
  std::vector<layout::TableField> declared = layout::Release34AddedFields();
  std::sort(declared.begin(), declared.end(), by_name);
  EXPECT_EQ(declared, added_fields);
  std::vector<std::string> declared_tables = layout::Release34AddedTables();
  std::sort(declared_tables.begin(), declared_tables.end());
  EXPECT_EQ(declared_tables, added_tables);
}

// The release carries the tables and fields the update creates in the
// catalogue (the schema tests hold the upgraded catalogue to its layout), so
// both layouts must give them the same types and rules; their keys may differ.
TEST(ReferenceLayoutTest, ReleaseDescribesWhatTheUpdateCreatesAsTheCatalogueDoes) {
  TempDir dir;
  Database release = MakeRelease(dir.File("KalimoUD.mdb"));
  Database catalogue = MakeCatalogue(dir.File("Kalimo.mdb"), Layout::kCatalogue34);
  for (const std::string& table : layout::Release34AddedTables()) {
    // DumpFields leaves the indexes out, which is what lets the keys differ.
    EXPECT_EQ(DumpFields(release.TableDefs(table)), DumpFields(catalogue.TableDefs(table))) << table;
  }
  for (const layout::TableField& added : layout::Release34AddedFields()) {
    // Only the added field is compared, as the rest of its table may differ between the two
    // databases.
    EXPECT_EQ(DumpField(release.TableDefs(added.table).Fields(added.field)),
              DumpField(catalogue.TableDefs(added.table).Fields(added.field)))
        << added.table << "." << added.field;
  }
}

// Each key of the catalogue refuses a second row with the same key, a text key
// in another letter case included, and accepts a row with another key.
TEST(ReferenceLayoutTest, CatalogueKeysRejectDuplicates) {
  // `first` goes in, `duplicate` must be refused, and `other` must be accepted beside `first`.
  struct Case {
    const char* table;
    FieldValues first;
    FieldValues duplicate;
    FieldValues other;
  };
  // Where the key has two fields, the duplicate changes a field outside it, such as Coef from 2 to
  // 3, to show that this field doesn't count. The other row changes the key: in the first link
  // table 1 and 7 swap places, so the same numbers in other columns make a new key. No symptom is
  // ever inserted, so these cases also need the catalogue to accept links to symptoms that don't
  // exist.
  const Case cases[] = {
      {t::kLabos,
       {{f::kNomLabo, "Laboratoires d'Aubrac"}, {f::kAdresseLabo, "Aubrac"}},
       {{f::kNomLabo, "LABORATOIRES D'AUBRAC"}, {f::kAdresseLabo, "Rodez"}},
       {{f::kNomLabo, "Velmont"}}},
      {t::kRemedes, {{f::kIndexRemede, 1}}, {{f::kIndexRemede, 1}}, {{f::kIndexRemede, 2}}},
      {t::kLiensRemedeSymptome,
       {{f::kIndexRemede, 1}, {f::kIndexSymptome, 7}, {f::kCoef, 2}},
       {{f::kIndexRemede, 1}, {f::kIndexSymptome, 7}, {f::kCoef, 3}},
       {{f::kIndexRemede, 7}, {f::kIndexSymptome, 1}, {f::kCoef, 3}}},
      {t::kLiensSympLoc,
       {{f::kIndexLoc, 1}, {f::kIndexSymptome, 7}, {f::kCoef, 2}},
       {{f::kIndexLoc, 1}, {f::kIndexSymptome, 7}, {f::kCoef, 1}},
       {{f::kIndexLoc, 1}, {f::kIndexSymptome, 8}, {f::kCoef, 1}}},
      {t::kLiensRemLoc,
       {{f::kIndexLoc, 1}, {f::kIndexRemede, 7}, {f::kCoef, 2}},
       {{f::kIndexLoc, 1}, {f::kIndexRemede, 7}, {f::kCoef, 1}},
       {{f::kIndexLoc, 2}, {f::kIndexRemede, 7}, {f::kCoef, 1}}},
      {t::kPointsAcu,
       {{f::kIndexRemede, 1}, {f::kIndexImageAcu, 3}, {f::kAbcisse, 10}},
       {{f::kIndexRemede, 1}, {f::kIndexImageAcu, 3}, {f::kAbcisse, 20}},
       {{f::kIndexRemede, 1}, {f::kIndexImageAcu, 4}, {f::kAbcisse, 20}}},
      {t::kPhotos, {{f::kPictureIndex, 5}}, {{f::kPictureIndex, 5}}, {{f::kPictureIndex, 6}}},
      {t::kRoot, {{f::kIndexRoot, 2}}, {{f::kIndexRoot, 2}}, {{f::kIndexRoot, 23}}},
  };
  TempDir dir;
  Database catalogue = MakeCatalogue(dir.File("Kalimo.mdb"), Layout::kCatalogue34);
  for (const Case& c : cases) {
    // Inserted without an expectation: an error here would throw and end the test.
    InsertRow(catalogue, c.table, c.first);
    EXPECT_ENGINE_ERROR(InsertRow(catalogue, c.table, c.duplicate), errors::kDuplicateKey) << c.table;
    EXPECT_ENGINE_ERROR(InsertRow(catalogue, c.table, c.other), 0) << c.table;
    // Two rows are `first` and `other`, so the refused duplicate left nothing behind.
    EXPECT_EQ(CountRows(catalogue, c.table), 2) << c.table;
  }
}

// The merge writes through dynasets: the rules hold at Update as well.
TEST(ReferenceLayoutTest, CatalogueRefusesEmptyKeysAtUpdate) {
  TempDir dir;
  Database catalogue = MakeCatalogue(dir.File("Kalimo.mdb"));
  Recordset labos = catalogue.OpenRecordset("SELECT * FROM Labos", RecordsetType::kDynaset);
  labos.AddNew();
  // An empty text and a field never set are refused with different errors: the first is a value of
  // zero length, the second, below, no value at all.
  labos.SetField(f::kNomLabo, "");
  EXPECT_ENGINE_ERROR(labos.Update(), errors::kZeroLengthNotAllowed);
  // Drops the refused row, so that the next AddNew starts from a clean one.
  labos.CancelUpdate();
  labos.AddNew();
  labos.SetField(f::kAdresseLabo, "sans nom");
  EXPECT_ENGINE_ERROR(labos.Update(), errors::kValueRequired);
  labos.CancelUpdate();

  Recordset remedes = catalogue.OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
  remedes.AddNew();
  // The name is given but not the index, so it is the key that is reported as missing.
  remedes.SetField(f::kNomRemede, "Arnica montana");
  EXPECT_ENGINE_ERROR(remedes.Update(), errors::kValueRequired);
  remedes.CancelUpdate();
  // Neither count can be negative, so a sum of 0 means that both tables are empty.
  EXPECT_EQ(CountRows(catalogue, t::kLabos) + CountRows(catalogue, t::kRemedes), 0);
}

// The symptoms section adds a sub-group's group only after the catalogue has
// refused the sub-group: the catalogue's foreign key makes it refuse.
TEST(ReferenceLayoutTest, CatalogueRefusesSubGroupWhoseGroupIsMissing) {
  TempDir dir;
  // Both catalogue layouts are tried, since the rule must hold before and after the upgrade.
  for (Layout layout : {Layout::kCatalogue33, Layout::kCatalogue34}) {
    Database catalogue = MakeCatalogue(dir.File("c" + std::to_string(static_cast<int>(layout))), layout);
    Recordset subs = catalogue.OpenRecordset("SELECT * FROM [Sous-groupe de symptomes]", RecordsetType::kDynaset);
    subs.AddNew();
    // Sub-group 5 names group 4, which has no row yet.
    subs.SetField(f::kIndexSousGroupeSymp, 5);
    subs.SetField(f::kIndexGroupeSymp, 4);
    subs.SetField(f::kNomSousGroupeSymp, "Eczéma");
    EXPECT_ENGINE_ERROR(subs.Update(), errors::kRelatedRecordRequired);
    subs.CancelUpdate();

    // Once group 4 exists, the same sub-group goes in through the same recordset, so the missing
    // group was the only obstacle. The group names root 3, which has no row either, and is
    // accepted all the same.
    InsertRow(catalogue, t::kGroupeDeSymptomes,
              {{f::kIndexGroupeSymp, 4}, {f::kNomGroupeSymp, "Peau"}, {f::kIndexRoot, 3}});
    subs.AddNew();
    subs.SetField(f::kIndexSousGroupeSymp, 5);
    subs.SetField(f::kIndexGroupeSymp, 4);
    subs.SetField(f::kNomSousGroupeSymp, "Eczéma");
    EXPECT_ENGINE_ERROR(subs.Update(), 0);
    subs.Close();
    EXPECT_EQ(CountRows(catalogue, t::kSousGroupeDeSymptomes), 1);
  }
}

// The release database is only read: it holds what a test puts in it, an
// orphan sub-group and rows with empty keys included.
TEST(ReferenceLayoutTest, ReleaseAcceptsOrphansAndEmptyKeys) {
  TempDir dir;
  Database release = MakeRelease(dir.File("KalimoUD.mdb"));
  // The same kind of orphan that the catalogue refuses: group 4 is never inserted.
  EXPECT_ENGINE_ERROR(InsertRow(release, t::kSousGroupeDeSymptomes,
                                {{f::kIndexSousGroupeSymp, 5}, {f::kIndexGroupeSymp, 4}}),
                      0);
  // Neither this row nor the next has a remedy index, so half of the key is empty.
  EXPECT_ENGINE_ERROR(InsertRow(release, t::kLiensRemedeSymptome, {{f::kIndexSymptome, 3}, {f::kCoef, 1}}), 0);
  EXPECT_ENGINE_ERROR(InsertRow(release, t::kLiensRemedeSymptome, {{f::kIndexSymptome, 4}, {f::kCoef, 1}}), 0);
  // Symptom 4 is already there without a remedy; with remedy 1 it counts as another key.
  EXPECT_ENGINE_ERROR(InsertRow(release, t::kLiensRemedeSymptome,
                                {{f::kIndexRemede, 1}, {f::kIndexSymptome, 4}, {f::kCoef, 1}}),
                      0);
  // A complete key is still unique: remedy 1 with symptom 4 is refused the second time, although
  // Coef differs.
  EXPECT_ENGINE_ERROR(InsertRow(release, t::kLiensRemedeSymptome,
                                {{f::kIndexRemede, 1}, {f::kIndexSymptome, 4}, {f::kCoef, 2}}),
                      errors::kDuplicateKey);
}

}  // namespace
}  // namespace kalimo::testing
