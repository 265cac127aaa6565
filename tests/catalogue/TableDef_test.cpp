/*
 * Checks how tables, fields and indexes are defined, stored and read back through TableDef. Each
 * test starts from a new database holding one table of two rows, made with plain SQL. A definition
 * from CreateTableDef collects fields and indexes in memory and reaches the database only through
 * AppendTableDef, while one obtained from TableDefs changes the stored table as soon as something
 * is appended. Results are read back through a fresh TableDefs call or a query, so they show what
 * was stored and not what the definition object remembers.
 */
#include "catalogue/TableDef.h"

#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "ErrorNumber.h"
#include "TableLayout.h"
#include "TempDir.h"
#include "catalogue/Engine.h"

namespace kalimo {
namespace {

using testing::DumpFields;
using testing::DumpIndexes;
using testing::DumpTable;

class TableDefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<Database>(Engine::CreateDatabase(dir_.File("Kalimo.mdb"), "pw"));
    // The primary key gets no index name here; a later test expects it to be listed as an index
    // called PrimaryKey.
    db_->Execute("CREATE TABLE [Groupe de remedes] ([Index GroupeRem] INTEGER PRIMARY KEY, "
                 "[Nom GroupeRem] VARCHAR(50) COLLATE NOCASE, IndexRoot SMALLINT)");
    db_->Execute("INSERT INTO [Groupe de remedes] VALUES (1, 'Plantes', 1), (2, 'Minéraux', 1)");
  }
  Database& db() { return *db_; }

  // Members are destroyed in reverse order, so the database goes before the directory object that
  // gave it its path.
  testing::TempDir dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(TableDefTest, ExistenceTestsIgnoreLetterCase) {
  EXPECT_EQ(db().TableDefs("groupe DE remedes").Name(), "Groupe de remedes");
  EXPECT_ENGINE_ERROR(db().TableDefs("ProfilNutri"), errors::kItemNotFound);
  EXPECT_ENGINE_ERROR(db().TableDefs("kalimo_password"), errors::kItemNotFound);
  // SQLite's own schema table gives the same error as a name that does not exist.
  EXPECT_ENGINE_ERROR(db().TableDefs("sqlite_master"), errors::kItemNotFound);
  TableDef groups = db().TableDefs("Groupe de remedes");
  EXPECT_EQ(groups.Fields("indexroot").Name(), "IndexRoot");
  EXPECT_ENGINE_ERROR(groups.Fields("IndexParent"), errors::kItemNotFound);
}

TEST_F(TableDefTest, NewTableWithZeroLengthTextAllowedWhereAsked) {
  TableDef table = db().CreateTableDef("ProfilNutri");
  struct Spec {
    const char* name;
    FieldType type;
    int size;
    bool zero_length;
  } specs[] = {
      {"Index", FieldType::kInteger, 0, false},   {"NomProfil", FieldType::kText, 64, true},
      {"AgeMin100", FieldType::kInteger, 0, false}, {"AgeMax100", FieldType::kInteger, 0, false},
      {"Sexe", FieldType::kInteger, 0, false},    {"Detail", FieldType::kMemo, 0, true},
      {"Commentaire", FieldType::kMemo, 0, true},
  };
  for (const Spec& s : specs) {
    Field field = table.CreateField(s.name, s.type, s.size);
    // Called only where the flag is set, because a Long field, for one, answers this call with
    // kInvalidOperation.
    if (s.zero_length) field.SetAllowZeroLength(true);
    table.AppendField(field);
  }
  EXPECT_ENGINE_ERROR(db().TableDefs("ProfilNutri"), errors::kItemNotFound);  // not yet appended
  db().AppendTableDef(table);
  TableDef again = db().TableDefs("profilnutri");
  EXPECT_EQ(DumpFields(again),
            "Index Integer\nNomProfil Text(64) zero-length\nAgeMin100 Integer\nAgeMax100 Integer\n"
            "Sexe Integer\nDetail Memo zero-length\nCommentaire Memo zero-length\n");
  EXPECT_EQ(DumpIndexes(again), "");

  // No row matches yet; the recordset serves only to add one.
  Recordset rs = db().OpenRecordset("SELECT * From ProfilNutri WHERE [Index] = 1 ;", RecordsetType::kDynaset);
  rs.AddNew();
  rs.SetField("Index", 1);
  rs.SetField("NomProfil", "");
  // 65 characters against a size of 64: SetField itself refuses, before Update, and the "" set
  // just above stays in the row.
  EXPECT_ENGINE_ERROR(rs.SetField("NomProfil", std::string(65, 'n')), errors::kFieldTooSmall);
  // 40000 would fit 32 bits but overflows an Integer field; Sexe keeps no value and is stored as
  // Null.
  EXPECT_ENGINE_ERROR(rs.SetField("Sexe", 40000), errors::kNumericOverflow);
  rs.SetField("Detail", "");
  rs.Update();
  EXPECT_EQ(DumpTable(db(), "SELECT [Index], NomProfil, Detail, Sexe FROM ProfilNutri"), "1 | '' | '' | Null\n");
}

TEST_F(TableDefTest, NewTableWithPrimaryIndex) {
  TableDef table = db().CreateTableDef("PHOTOS");
  table.AppendField(table.CreateField("PictureIndex", FieldType::kLong));
  table.AppendField(table.CreateField("PictureName", FieldType::kText, 50));
  table.AppendField(table.CreateField("Extension", FieldType::kText, 8));
  table.AppendField(table.CreateField("Picture", FieldType::kLongBinary));
  Index index = table.CreateIndex("IPictureIndex");
  index.AppendField("PictureIndex");
  // Being primary also makes the key field required: the dump below shows it for PictureIndex,
  // though no call here asks for it.
  index.SetPrimary(true);
  table.AppendIndex(index);
  db().AppendTableDef(table);

  TableDef photos = db().TableDefs("PHOTOS");
  EXPECT_EQ(DumpIndexes(photos), "index IPictureIndex (PictureIndex) primary\n");
  EXPECT_TRUE(photos.Indexes().front().Unique());  // a primary index is also unique
  EXPECT_EQ(DumpFields(photos),
            "PictureIndex Long required\nPictureName Text(50)\nExtension Text(8)\nPicture LongBinary\n");

  Recordset rs = db().OpenRecordset("SELECT * From PHOTOS ;", RecordsetType::kDynaset);
  // The cases run in order on one recordset: the first stores key 7, which the second then
  // repeats. An expected value of 0 means that Update succeeds.
  struct Case {
    Value key;
    Value name;
    int expected;
  } cases[] = {
      {Value(7), Value("lotus"), 0},
      {Value(7), Value("autre"), errors::kDuplicateKey},
      {Value(), Value("sans"), errors::kValueRequired},
      {Value(8), Value(""), errors::kZeroLengthNotAllowed},  // a text field refuses "" by default
  };
  for (const Case& c : cases) {
    rs.AddNew();
    rs.SetField("PictureIndex", c.key);
    rs.SetField("PictureName", c.name);
    // These errors come from Update, not from SetField: a repeated key, a missing key and a
    // refused "" show up only when the row is stored.
    EXPECT_ENGINE_ERROR(rs.Update(), c.expected) << c.key.ToString() << " " << c.name.ToString();
    // The refused row is dropped before the next AddNew; the final dump holds key 7 alone.
    if (c.expected != 0) rs.CancelUpdate();
  }
  EXPECT_EQ(DumpTable(db(), "SELECT PictureIndex, PictureName FROM PHOTOS"), "7 | 'lotus'\n");
}

TEST_F(TableDefTest, FieldAndIndexAddedToAnExistingTable) {
  TableDef groups = db().TableDefs("Groupe de remedes");
  Field parent = groups.CreateField("IndexParent", FieldType::kLong);
  // The rows already in the table take this default when the field is appended, which gives 1 | 0
  // and 2 | 0 in the dump below.
  parent.SetDefaultValue(0);
  groups.AppendField(parent);
  Index index = groups.CreateIndex("IndexGR_IndexParent");
  index.AppendField("IndexParent");
  groups.AppendIndex(index);

  TableDef again = db().TableDefs("Groupe de remedes");
  EXPECT_EQ(again.Fields("IndexParent").DefaultValue(), Value(0));
  std::string indexes = DumpIndexes(again);
  EXPECT_NE(indexes.find("index IndexGR_IndexParent (IndexParent)\n"), std::string::npos) << indexes;
  EXPECT_NE(indexes.find("index PrimaryKey (Index GroupeRem) primary\n"), std::string::npos) << indexes;
  for (const Index& index : again.Indexes()) {
    if (index.Primary()) {
      EXPECT_TRUE(index.Unique()) << index.Name();
    }
  }
  EXPECT_EQ(DumpTable(db(), "SELECT [Index GroupeRem], IndexParent FROM [Groupe de remedes]"), "1 | 0\n2 | 0\n");

  // Field names clash whatever their letter case, so indexparent meets the IndexParent added
  // above.
  EXPECT_ENGINE_ERROR(groups.AppendField(groups.CreateField("indexparent", FieldType::kLong)), errors::kFieldExists);
  EXPECT_ENGINE_ERROR(groups.AppendIndex(index), errors::kIndexExists);
  Index primary = groups.CreateIndex("Autre");
  primary.AppendField("IndexRoot");
  // Marking the index raises nothing; the clash with the key declared in SetUp is found by
  // AppendIndex.
  primary.SetPrimary(true);
  EXPECT_ENGINE_ERROR(groups.AppendIndex(primary), errors::kPrimaryKeyExists);
}

TEST_F(TableDefTest, DefinitionErrors) {
  // A name already taken is accepted here and refused by AppendTableDef, again without regard to
  // letter case. The field X rules out kNoFieldDefined as the cause.
  TableDef existing = db().CreateTableDef("groupe de remedes");
  existing.AppendField(existing.CreateField("X", FieldType::kLong));
  EXPECT_ENGINE_ERROR(db().AppendTableDef(existing), errors::kObjectExists);

  TableDef empty = db().CreateTableDef("Vide");
  EXPECT_ENGINE_ERROR(db().AppendTableDef(empty), errors::kNoFieldDefined);

  TableDef table = db().CreateTableDef("Neuve");
  table.AppendField(table.CreateField("A", FieldType::kLong));
  EXPECT_ENGINE_ERROR(table.AppendField(table.CreateField("a", FieldType::kText, 5)), errors::kFieldExists);
  Index wrong = table.CreateIndex("IB");
  wrong.AppendField("B");
  // The table has no field B, yet the index is accepted while the definition is in memory.
  // AppendTableDef looks the field up and fails, whereas a repeated index name is refused at once.
  table.AppendIndex(wrong);
  EXPECT_ENGINE_ERROR(table.AppendIndex(wrong), errors::kIndexExists);
  EXPECT_ENGINE_ERROR(db().AppendTableDef(table), errors::kItemNotFound);
  EXPECT_ENGINE_ERROR(db().TableDefs("Neuve"), errors::kItemNotFound);  // nothing half made

  Field number = table.CreateField("N", FieldType::kLong);
  EXPECT_ENGINE_ERROR(number.SetAllowZeroLength(true), errors::kInvalidOperation);
  Field text = table.CreateField("T", FieldType::kText, 10);
  EXPECT_FALSE(text.AllowZeroLength());
  EXPECT_NO_THROW(text.SetAllowZeroLength(true));
}

TEST_F(TableDefTest, DeclaredTypesOfAnotherProgramAreRead) {
  // The field type is worked out from the declared SQL type: VARCHAR(12) gives a sized Text, TEXT
  // a Memo, and both DOUBLE and REAL a Double, while NUMERIC or no type at all gives Unknown. Text
  // columns declared this way are read as allowing zero length, the opposite of the default for a
  // Text field made with CreateField.
  db().Execute("CREATE TABLE Autre (a SMALLINT, b INT, c VARCHAR(12), d TEXT, e BLOB, f DOUBLE, g BOOLEAN, "
               "h DATETIME, i REAL, j NUMERIC, k)");
  EXPECT_EQ(DumpFields(db().TableDefs("Autre")),
            "a Integer\nb Long\nc Text(12) zero-length\nd Memo zero-length\ne LongBinary\nf Double\n"
            "g Boolean\nh Date\ni Double\nj Unknown\nk Unknown\n");
}

}  // namespace
}  // namespace kalimo
