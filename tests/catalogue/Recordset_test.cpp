/*
 * Runs Recordset against a small catalogue built anew for each fixture test: opening, moving,
 * searching, editing, adding rows one by one or in chunks, and running a query again. A change
 * goes through AddNew or Edit, then SetField, then Update or TryUpdate; a refused row stays
 * pending until it is corrected, cancelled or dropped. A dynaset fixes its keyset when its rows
 * are first read, so several tests run SQL on the same connection just before or after that
 * moment. Where the fast paths must not alter a result, the test runs with them on and off. Errors
 * are compared by number, table contents as DumpTable text.
 */
#include "catalogue/Recordset.h"

#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "ErrorNumber.h"
#include "FailingVfs.h"
#include "TempDir.h"
#include "TestDatabases.h"
#include "catalogue/Engine.h"
#include "catalogue/HeldRows.h"
#include "catalogue/CommitGuard.h"

namespace kalimo {
namespace {

using testing::DumpTable;

// Gives each test its own database with three rows in Labos and three in Remedes. The remedy keys
// are inserted as 5, 2, 9, so insertion order and key order differ and a test can tell them apart.
// Many expected texts below depend on exactly these rows.
class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<Database>(Engine::CreateDatabase(dir_.File("Kalimo.mdb")));
    testing::CreateCatalogueTables(*db_);
    // Labos must be filled before Remedes: a remedy naming a lab that is not there is refused, as
    // ConstraintFailuresAreMappedAtUpdate shows with 'Inconnu'.
    db_->Execute("INSERT INTO Labos VALUES ('Sorinel', 'Lyon', NULL), ('L''Herbier', 'Paris', NULL), "
                 "('Velmont', 'Millau', X'0102')");
    db_->Execute("INSERT INTO Remedes VALUES (5, 1, 'Arnica', 'Sorinel'), (2, 1, 'Belladona', 'Sorinel'), "
                 "(9, 2, 'Calendula', 'Velmont')");
  }

  Database& db() { return *db_; }

  // Declared before db_, so the database is destroyed before the directory that holds its file.
  testing::TempDir dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(RecordsetTest, SnapshotStreamsRowsInQueryOrder) {
  Recordset rs = db().OpenRecordset("SELECT* FROM Remedes ORDER BY [Index Remede] DESC ;", RecordsetType::kSnapshot);
  std::string seen;
  // The field is asked for in lower case although the column is [Index Remede]: names are matched
  // without regard to case.
  for (; !rs.Eof(); rs.MoveNext()) seen += rs.Field("index remede").AsText() + " ";
  EXPECT_EQ(seen, "9 5 2 ");
  // The loop has ended at Eof, where a further MoveNext is an error and not a silent no-op.
  // MoveFirst then brings the snapshot back to its first row, which is 9, Calendula, in descending
  // order.
  EXPECT_ENGINE_ERROR(rs.MoveNext(), errors::kNoCurrentRecord);
  EXPECT_ENGINE_ERROR(rs.Field("Nom Remede"), errors::kNoCurrentRecord);
  rs.MoveFirst();
  EXPECT_EQ(rs.Field("Nom Remede"), Value("Calendula"));
}

TEST_F(RecordsetTest, ClassicQueryTextsRun) {
  // The expected texts follow DumpTable's form: values parted by " | ", a line break after each
  // row. In the second query key 5 is excluded and 2 and 9 remain; in the third, 'millau' must
  // match the stored 'Millau', so equality in the SQL ignores case too.
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELECT Count([Nom labo]) AS [CompteDeNom labo] FROM Labos;", "3\n"},
      {"SELECT Remedes.* From Remedes WHERE (Remedes.[Index Remede]<>0) AND [Index Remede] <> 5;",
       "2 | 1 | 'Belladona' | 'Sorinel'\n9 | 2 | 'Calendula' | 'Velmont'\n"},
      {"SELECT [Remedes].[Nom Remede] FROM Remedes INNER JOIN Labos ON Remedes.[Nom Labo] = Labos.[Nom Labo] "
       "WHERE Labos.[Adresse Labo] = 'millau' ;",
       "'Calendula'\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DumpTable(db(), c.sql), c.expected) << c.sql;
  // The alias keeps its blank and loses its brackets when it becomes a field name.
  Recordset count = db().OpenRecordset(cases[0].sql, RecordsetType::kSnapshot);
  EXPECT_EQ(count.FieldNames(), std::vector<std::string>{"CompteDeNom labo"});
}

TEST_F(RecordsetTest, ParametersAreBoundNotPasted) {
  // The value holds a quote that would end a literal if it were pasted into the text. It also
  // differs in case from the stored L'Herbier, so the bound value is compared as a literal would
  // be.
  Recordset rs = db().OpenRecordset("SELECT [Adresse Labo] FROM Labos WHERE [Nom Labo] = ?",
                                    RecordsetType::kSnapshot, {Value("l'herbier")});
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs.Field("Adresse Labo"), Value("Paris"));
}

TEST_F(RecordsetTest, EmptyRecordsetIsAtEofAtOnce) {
  for (RecordsetType type : {RecordsetType::kSnapshot, RecordsetType::kDynaset}) {
    Recordset rs = db().OpenRecordset("SELECT * FROM Remedes WHERE [Index Remede] = 0", type);
    EXPECT_TRUE(rs.Eof());
    // Moving to the first row of an empty recordset is allowed and leaves it at Eof; only reading
    // a field there is an error.
    EXPECT_NO_THROW(rs.MoveFirst());
    EXPECT_TRUE(rs.Eof());
    EXPECT_ENGINE_ERROR(rs.Field("Index Remede"), errors::kNoCurrentRecord);
  }
}

TEST_F(RecordsetTest, UnknownFieldAndUnknownTable) {
  Recordset rs = db().OpenRecordset("SELECT * FROM Labos", RecordsetType::kDynaset);
  // The start of a name is not enough: "Nom" does not stand for [Nom Labo].
  EXPECT_ENGINE_ERROR(rs.Field("Nom"), errors::kItemNotFound);
  // A pending row is needed here, or SetField would be refused with kUpdateWithoutEdit before the
  // name mattered.
  rs.AddNew();
  EXPECT_ENGINE_ERROR(rs.SetField("Telephone", "01"), errors::kItemNotFound);
  EXPECT_ENGINE_ERROR(db().OpenRecordset("SELECT * FROM Absente", RecordsetType::kSnapshot), errors::kTableNotFound);
  // A column unknown to the query has another number than a field unknown to an open recordset:
  // kFieldNotRecognized here, kItemNotFound above.
  EXPECT_ENGINE_ERROR(db().OpenRecordset("SELECT Absent FROM Labos", RecordsetType::kDynaset),
                      errors::kFieldNotRecognized);
}

TEST_F(RecordsetTest, QueryOverSeveralTablesOrNoneCannotBeADynaset) {
  // An aggregate, a join and a query with no table: none of them yields rows of one single table
  // that an Edit could be written back to.
  for (const char* sql : {"SELECT Count(*) AS n FROM Labos",
                          "SELECT Remedes.[Nom Remede], Labos.[Adresse Labo] FROM Remedes INNER JOIN Labos "
                          "ON Remedes.[Nom Labo] = Labos.[Nom Labo]",
                          "SELECT 1 AS un"}) {
    EXPECT_ENGINE_ERROR(db().OpenRecordset(sql, RecordsetType::kDynaset), errors::kNotUpdatable) << sql;
  }
}

TEST_F(RecordsetTest, FindFirstCriteria) {
  db().Execute("INSERT INTO Labos VALUES ('Causse', 'Espalion', NULL)");
  Recordset rs = db().OpenRecordset("SELECT * From Labos ;", RecordsetType::kDynaset);
  // Doubled quotes inside a literal stand for one quote. The last criterion therefore looks for a
  // lab named x' OR '1'='1 and finds none; read as SQL, its OR would be true for each row.
  struct Case {
    const char* criterion;
    const char* expected;  // the address found, or nullptr for NoMatch
  } cases[] = {
      {"[Nom labo]='Sorinel'", "Lyon"},
      {"[Nom Labo]='SORINEL'", "Lyon"},
      {"[Nom Labo]='L''Herbier'", "Paris"},
      {"  [Nom Labo] = 'velmont'  ", "Millau"},
      {"[Nom Labo]='Velmont' AND [Adresse Labo]='millau'", "Millau"},
      {"[Nom Labo]='Velmont' and [Adresse Labo]='Lyon'", nullptr},
      {"[Nom Labo]='Bo'", nullptr},
      {"[Nom Labo]=''", nullptr},
      {"[Nom Labo]='x'' OR ''1''=''1'", nullptr},
  };
  for (const Case& c : cases) {
    rs.MoveFirst();
    rs.FindFirst(c.criterion);
    if (c.expected == nullptr) {
      EXPECT_TRUE(rs.NoMatch()) << c.criterion;
    } else {
      ASSERT_FALSE(rs.NoMatch()) << c.criterion;
      EXPECT_EQ(rs.Field("Adresse Labo"), Value(c.expected)) << c.criterion;
    }
  }
}

// Every letter of a French catalogue compares without regard to case, on a
// column declared NOCASE (through its index) as on one declared without.
TEST_F(RecordsetTest, FindFirstIgnoresTheCaseOfAccentedLetters) {
  // The key column has no NOCASE here, so the index SQLite makes for it orders names byte for byte
  // and cannot by itself serve a search that ignores case.
  db().Execute("CREATE TABLE Autres ([Nom Labo] VARCHAR(50) PRIMARY KEY, [Adresse Labo] TEXT)");
  for (const char* table : {"Labos", "Autres"}) {
    // The columns are named because Labos has a third one that Autres lacks; this way one text
    // fits both tables.
    db().Execute(std::string("INSERT INTO ") + table + " ([Nom Labo], [Adresse Labo]) VALUES "
                 "('élixirs du sud', 'Sète'), ('Œuvres de Çà', 'Uzès'), ('Ÿvon', 'Ÿ'), "
                 "('ééééééé à', 'sept'), ('Causse Noir', 'Lyon')");
    Recordset rs = db().OpenRecordset(std::string("SELECT * FROM ") + table, RecordsetType::kDynaset);
    // SQLite's own NOCASE folds the ASCII letters only, so 'ÉLIXIRS' finding 'élixirs' takes more
    // than the collation of the column. The nullptr cases mark the other limit: dropping an accent
    // must not count as a change of case.
    struct Case {
      const char* criterion;
      const char* expected;  // the address found, or nullptr for NoMatch
    } cases[] = {
        {"[Nom Labo]='ÉLIXIRS DU SUD'", "Sète"},
        {"[Nom Labo]='Élixirs du Sud'", "Sète"},
        {"[Nom Labo]='elixirs du sud'", nullptr},  // another letter, not another case
        {"[Nom Labo]='ŒUVRES DE ÇÀ'", "Uzès"},
        {"[Nom Labo]='œuvres de çà'", "Uzès"},
        {"[Nom Labo]='ÿVON'", "Ÿ"},
        {"[Nom Labo]='ÉÉÉÉÉÉÉ À'", "sept"},  // more letters than the variants cover
        {"[Nom Labo]='ÉÉÉÉÉÉÉ A'", nullptr},
        {"[Nom Labo]='CAUSSE NOIR'", "Lyon"},
        {"[Nom Labo]='causse noir' AND [Adresse Labo]='LYON'", "Lyon"},
    };
    for (const Case& c : cases) {
      rs.MoveFirst();
      rs.FindFirst(c.criterion);
      if (c.expected == nullptr) {
        EXPECT_TRUE(rs.NoMatch()) << table << " " << c.criterion;
      } else {
        ASSERT_FALSE(rs.NoMatch()) << table << " " << c.criterion;
        EXPECT_EQ(rs.Field("Adresse Labo"), Value(c.expected)) << table << " " << c.criterion;
      }
    }
  }
}

TEST_F(RecordsetTest, FindFirstNumbersWithBlankOrSign) {
  db().Execute("INSERT INTO Remedes VALUES (-3, 1, 'Moins', 'Sorinel')");
  Recordset rs = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
  // Zero can stand for NoMatch because no row has the key 0. A number may be written with a sign,
  // as 9.0 or as the text '9' and still finds the integer key.
  struct Case {
    const char* criterion;
    std::int64_t expected;  // 0 for NoMatch
  } cases[] = {
      {"[Index Remede]=9", 9},     {"[Index Remede]= 9", 9},  {"[Index Remede]=+9", 9},
      {"[Index Remede]= -3", -3},  {"[Index Remede]=9.0", 9},
      {"[Index Remede]= 4", 0},    {"[index remede]=2", 2},   {"[Index Remede]='9'", 9},
      {"[Index Remede]= 5 AND [Index GroupeRem]= 1", 5},
  };
  // No MoveFirst is needed between the cases, since a search does not start from the current row.
  // The criteria go from 9 to -3 and back to 9, and one of those two steps lies backwards in any
  // row order.
  for (const Case& c : cases) {
    rs.FindFirst(c.criterion);
    if (c.expected == 0) {
      EXPECT_TRUE(rs.NoMatch()) << c.criterion;
    } else {
      ASSERT_FALSE(rs.NoMatch()) << c.criterion;
      EXPECT_EQ(rs.Field("Index Remede").AsInteger(), c.expected) << c.criterion;
    }
  }
  // Both rows have 8 as [Index Symptome], so Coef=4 alone decides for remedy 9. A search that
  // ignored the first condition could stop at remedy 2.
  db().Execute("INSERT INTO [Liens Remede-Symptome] VALUES (2, 8, 3), (9, 8, 4)");
  Recordset links = db().OpenRecordset("SELECT * FROM [Liens Remede-Symptome]", RecordsetType::kDynaset);
  links.FindFirst("Coef=4 AND [Index Symptome]=8");  // a field name without brackets
  ASSERT_FALSE(links.NoMatch());
  EXPECT_EQ(links.Field("Index Remede"), Value(9));
}

TEST_F(RecordsetTest, FindFirstRefusesAnyOtherForm) {
  Recordset rs = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
  // A criterion is one or more comparisons of a field with a literal by an equals sign, joined by
  // AND. Other operators, OR, parentheses, double quotes, a sign parted from its digits and
  // trailing text are each refused as a syntax error instead of being passed on as SQL.
  for (const char* criterion :
       {"", "   ", "[Index Remede]", "[Index Remede]=", "[Index Remede]<>5", "[Index Remede]=5 OR 1=1",
        "[Index Remede]=5;DROP TABLE Remedes", "[Index Remede]=5 AND", "[Index Remede]='5", "[Index Remede]=5x",
        "[Index Remede]=\"5\"", "([Index Remede]=5)", "[Index Remede]=5 AND (1=1)", "[]=5", "[Index Remede=5",
        "[Nom Remede] LIKE 'A*'", "[Index Remede]=- 5", "[Index Remede]=5 ANDx [Index GroupeRem]=1"}) {
    EXPECT_ENGINE_ERROR(rs.FindFirst(criterion), errors::kSyntaxError) << criterion;
  }
  // Well formed but naming no field, so the number differs from that of a syntax error.
  EXPECT_ENGINE_ERROR(rs.FindFirst("[Inconnu]=5"), errors::kFieldNotRecognized);
  // Still three rows: the DROP TABLE text in the list above was never run.
  EXPECT_EQ(DumpTable(db(), "SELECT Count(*) AS n FROM Remedes"), "3\n");
}

TEST_F(RecordsetTest, FindFirstFollowsRecordsetOrderAndKeyset) {
  // Two remedies are now named Arnica, 5 and 7. In descending order the recordset holds 9, 7, 5,
  // so a search by name must stop at 7 although it was inserted last.
  db().Execute("INSERT INTO Remedes VALUES (7, 3, 'Arnica', 'Velmont')");
  Recordset rs = db().OpenRecordset("SELECT * FROM Remedes WHERE [Index Remede] <> 2 ORDER BY [Index Remede] DESC",
                                    RecordsetType::kDynaset);
  rs.FindFirst("[Nom Remede]='arnica'");
  ASSERT_FALSE(rs.NoMatch());
  EXPECT_EQ(rs.Field("Index Remede"), Value(7));  // first in recordset order, not in rowid order
  rs.FindFirst("[Index Remede]=2");               // in the table, not in the recordset
  EXPECT_TRUE(rs.NoMatch());
  db().Execute("INSERT INTO Remedes VALUES (11, 3, 'Hors', 'Velmont')");
  rs.FindFirst("[Index Remede]=11");  // added after the keyset was fixed, not through it
  EXPECT_TRUE(rs.NoMatch());
}

TEST_F(RecordsetTest, RowAddedThroughDynasetIsFoundAndAppended) {
  // The first pass adds a row before the keyset is read, so the later reading finds it in the
  // table and must not append it again. The second pass fixes the keyset first, so the row is
  // there only if Update appends it.
  for (bool touch_first : {false, true}) {
    Recordset rs = db().OpenRecordset("SELECT * FROM Labos", RecordsetType::kDynaset);
    if (touch_first) {
      EXPECT_FALSE(rs.Eof());  // keyset fixed before the addition
    }
    std::string name = touch_first ? "Nouveau" : "Neuf";
    rs.AddNew();
    rs.SetField("Nom Labo", name);
    rs.SetField("Adresse Labo", "Nancy");
    rs.Update();
    rs.MoveFirst();
    rs.FindFirst("[Nom Labo]='" + name + "'");
    ASSERT_FALSE(rs.NoMatch()) << name;
    EXPECT_EQ(rs.Field("Adresse Labo"), Value("Nancy"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof()) << "the added row comes last, once";
  }
}

TEST_F(RecordsetTest, CurrentRowStaysWhereItWasAfterAddNew) {
  Recordset rs = db().OpenRecordset("SELECT * FROM Remedes ORDER BY [Index Remede]", RecordsetType::kDynaset);
  // The recordset starts on its first row without a MoveFirst, so this step goes from 2 to 5.
  rs.MoveNext();
  EXPECT_EQ(rs.Field("Index Remede"), Value(5));
  rs.AddNew();
  rs.SetField("Index Remede", 1);
  // While a row is pending, Field reads from it and not from the current row. After Update the
  // current row is 5 again, though the new key 1 sorts before it in the query.
  EXPECT_EQ(rs.Field("Index Remede"), Value(1));  // the pending row
  rs.Update();
  EXPECT_EQ(rs.Field("Index Remede"), Value(5));
}

TEST_F(RecordsetTest, EditRewritesTheRowAndReadsAfresh) {
  Recordset rs = db().OpenRecordset("SELECT [Index Remede], [Nom Remede] FROM Remedes WHERE [Index Remede] = 5 ;",
                                    RecordsetType::kDynaset);
  ASSERT_FALSE(rs.Eof());
  // Eof has fixed the keyset but no field has been read yet. The keyset holds which rows belong to
  // the recordset, not their values, so the change made here must show in the next read.
  db().Execute("UPDATE Remedes SET [Nom Remede] = 'Autre' WHERE [Index Remede] = 5");
  EXPECT_EQ(rs.Field("Nom Remede"), Value("Autre"));
  rs.Edit();
  rs.SetField("nom remede", "Arnica 2");
  rs.Update();
  EXPECT_EQ(rs.Field("Nom Remede"), Value("Arnica 2"));
  // The group and the lab are not among the fields selected, and the edit leaves them as they
  // were.
  EXPECT_EQ(DumpTable(db(), "SELECT * FROM Remedes WHERE [Index Remede] = 5"), "5 | 1 | 'Arnica 2' | 'Sorinel'\n");
  // The row is still in the keyset but gone from the table, which is reported as a deleted record
  // and not as a missing current one.
  db().Execute("DELETE FROM Remedes WHERE [Index Remede] = 5");
  EXPECT_ENGINE_ERROR(rs.Edit(), errors::kRecordDeleted);
}

// An Edit tells whether it changes the row by comparing each value in its
// stored type: numbers by their exact value, texts and bytes byte for byte.
TEST_F(RecordsetTest, AnEditChangesTheRowOnlyWithAnotherValue) {
  // 9007199254740993 is 2^53 + 1, the first whole number that a double cannot hold. The column v
  // keeps it exactly, while d holds its neighbour 2^53.
  db().Execute("CREATE TABLE Grands (k INT PRIMARY KEY, v BIGINT, d DOUBLE)");
  db().Execute("INSERT INTO Grands VALUES (1, 9007199254740993, 9007199254740992.0)");
  struct Case {
    const char* field;
    Value value;
    bool changes;
  } cases[] = {
      {"Nom Remede", Value("Arnica"), false},
      {"Index GroupeRem", Value(1.0), false},  // the same number as a double
      {"Nom Remede", Value("ARNICA"), true},   // equal under NOCASE, other bytes
      {"Index GroupeRem", Value(2), true},
      {"Nom Labo", Value(), true},
  };
  // Each case opens its own recordset and never calls Update, so the table keeps its values and
  // each comparison starts from the same row.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.ToString());
    Recordset rs = db().OpenRecordset("SELECT * FROM Remedes WHERE [Index Remede] = 5",
                                      RecordsetType::kDynaset);
    rs.Edit();
    rs.SetField(c.field, c.value);
    EXPECT_EQ(rs.EditChangesRow(), c.changes);
  }
  // 2^53 + 1 is no double: as one it would be 2^53.
  const struct {
    const char* field;
    Value value;
    bool changes;
  } large[] = {
      {"v", Value(9007199254740992.0), true},
      {"v", Value(std::int64_t{9007199254740993}), false},
      {"d", Value(std::int64_t{9007199254740994}), true},
      {"d", Value(std::int64_t{9007199254740992}), false},
      {"d", Value(std::int64_t{9007199254740993}), false},  // the field holds doubles: 2^53
      {"d", Value(1e300), true},
  };
  // For d, 2^53 + 2 is a double of its own and so a change. 2^53 + 1 lies halfway between two
  // doubles, is rounded to 2^53 on its way into the field and then equals what is stored.
  for (const auto& c : large) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.ToString());
    Recordset rs = db().OpenRecordset("SELECT * FROM Grands", RecordsetType::kDynaset);
    rs.Edit();
    rs.SetField(c.field, c.value);
    EXPECT_EQ(rs.EditChangesRow(), c.changes);
  }
  Recordset rs = db().OpenRecordset("SELECT * FROM Grands", RecordsetType::kDynaset);
  rs.Edit();
  // Compared as doubles, the old and new values would be equal and the edit would be dropped. The
  // table must end with 9007199254740992, one less than before.
  rs.SetField("v", Value(9007199254740992.0));
  rs.Update();
  EXPECT_EQ(DumpTable(db(), "SELECT v FROM Grands"), "9007199254740992\n");
}

// An Edit that sets the row's own values writes nothing, unless a trigger of
// the table would see the update, or the fast paths are off.
TEST_F(RecordsetTest, AnUnchangedEditIsWrittenWhereATriggerWouldSeeIt) {
  db().Execute("CREATE TABLE Ecrits (n INTEGER)");
  db().Execute(
      "CREATE TRIGGER Ecriture AFTER UPDATE ON Remedes BEGIN INSERT INTO Ecrits VALUES "
      "(new.[Index Remede]); END");
  for (const bool fast : {true, false}) {
    db().SetFastPaths(FastPaths(fast));
    // Emptied in each pass, so the single 5 expected below means that the trigger ran once in this
    // pass.
    db().Execute("DELETE FROM Ecrits");
    Recordset rs = db().OpenRecordset("SELECT * FROM Remedes WHERE [Index Remede] = 5",
                                      RecordsetType::kDynaset);
    rs.Edit();
    rs.SetField("Nom Remede", Value("Arnica"));
    // EditChangesRow compares values only and stays false; whether Update still writes the row is
    // decided apart from it.
    EXPECT_FALSE(rs.EditChangesRow());
    rs.Update();
    EXPECT_EQ(DumpTable(db(), "SELECT n FROM Ecrits"), "5\n");
  }
}

// Where a trigger or the table's own conflict clause decides what an insert
// does, a row is added by its plain statement: a trigger's RAISE(IGNORE) adds
// nothing and refuses nothing, REPLACE replaces, ROLLBACK ends the transaction.
TEST_F(RecordsetTest, AnInsertKeepsWhatTheTableDecidesForIt) {
  db().Execute("CREATE TRIGGER Ignore BEFORE INSERT ON Labos WHEN NEW.[Nom Labo] = 'Fantôme' "
               "BEGIN SELECT RAISE(IGNORE); END");
  db().Execute("CREATE TABLE Remplace (k INTEGER NOT NULL, v INTEGER, "
               "PRIMARY KEY (k) ON CONFLICT REPLACE)");
  db().Execute("INSERT INTO Remplace VALUES (1, 10)");
  // Offers one row of two fields and gives the error number, or 0 when nothing was refused. Zero
  // does not prove that a row was added: the trigger's IGNORE gives 0 as well, which is why the
  // tables are dumped afterwards.
  const auto add = [&](const std::string& sql, const std::string& field, const Value& key,
                       const std::string& other, const Value& value) {
    Recordset rs = db().OpenRecordset(sql, RecordsetType::kDynaset);
    rs.AddNew();
    rs.SetField(field, key);
    rs.SetField(other, value);
    std::optional<EngineError> error = rs.TryUpdate();
    return error ? error->Number() : 0;
  };
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast paths" : "plain");
    db().SetFastPaths(FastPaths(fast));
    EXPECT_EQ(add("SELECT * FROM Labos", "Nom Labo", Value("Fantôme"), "Adresse Labo", Value("x")), 0);
    EXPECT_EQ(add("SELECT * FROM Labos", "Nom Labo", Value("Sorinel"), "Adresse Labo", Value("x")),
              errors::kDuplicateKey);
    // The value differs between the passes so that each proves its own replacement: 10 becomes 20
    // with the fast paths, then 30 without them.
    EXPECT_EQ(add("SELECT * FROM Remplace", "k", Value(1), "v", Value(fast ? 20 : 30)), 0);
    // 'Fantôme' was ignored by the trigger and the second 'Sorinel' refused, so Labos shows its
    // three first rows in both passes.
    EXPECT_EQ(DumpTable(db(), "SELECT [Nom Labo] FROM Labos ORDER BY 1"),
              "'L'Herbier'\n'Sorinel'\n'Velmont'\n");
    EXPECT_EQ(DumpTable(db(), "SELECT * FROM Remplace"), fast ? "1 | 20\n" : "1 | 30\n");
  }
}

TEST_F(RecordsetTest, RowKeepsItsPlaceWhenItsIntegerPrimaryKeyChanges) {
  // An INTEGER PRIMARY KEY is SQLite's rowid: changing it moves the row's rowid.
  db().Execute("CREATE TABLE Root (IndexRoot INTEGER PRIMARY KEY, NomRoot VARCHAR(20) COLLATE NOCASE)");
  db().Execute("INSERT INTO Root VALUES (1, 'Un'), (2, 'Deux'), (3, 'Trois')");
  Recordset rs = db().OpenRecordset("SELECT * FROM Root", RecordsetType::kDynaset);
  rs.FindFirst("[IndexRoot]=1");
  // The recordset must follow the row from rowid 1 to 10. If it kept the old rowid, the Field call
  // after Update would look for a row that no longer exists.
  rs.Edit();
  rs.SetField("IndexRoot", 10);
  rs.Update();
  EXPECT_EQ(rs.Field("NomRoot"), Value("Un"));
  // The next row is 2, so the edited row has kept the first place in the recordset, although in
  // the table the key 10 now comes last.
  rs.MoveNext();
  EXPECT_EQ(rs.Field("IndexRoot"), Value(2));
  rs.FindFirst("[IndexRoot]=10");
  ASSERT_FALSE(rs.NoMatch());
  EXPECT_EQ(rs.Field("NomRoot"), Value("Un"));
  rs.FindFirst("[IndexRoot]=3");
  ASSERT_FALSE(rs.NoMatch());
  EXPECT_EQ(rs.Field("NomRoot"), Value("Trois"));
  rs.AddNew();
  rs.SetField("NomRoot", "Auto");  // not declared NOT NULL: SQLite numbers it
  rs.Update();
  // The row added without a key gets 11, one more than the largest rowid, which the edit had
  // raised to 10.
  EXPECT_EQ(DumpTable(db(), "SELECT * FROM Root ORDER BY IndexRoot"),
            "2 | 'Deux'\n3 | 'Trois'\n10 | 'Un'\n11 | 'Auto'\n");
}

// What a recordset shows: its field names, then each of its rows.
std::string Shown(Recordset& rs) {
  std::string shown;
  for (const std::string& name : rs.FieldNames()) shown += name + ";";
  // Starts at the current row and leaves the recordset at Eof, so it suits one that was just
  // opened or queried again and has not been moved.
  for (; !rs.Eof(); rs.MoveNext()) {
    shown += "\n";
    for (const std::string& name : rs.FieldNames()) shown += rs.Field(name).ToString() + "|";
  }
  return shown;
}

TEST_F(RecordsetTest, RequeryShowsWhatANewOpeningShows) {
  const std::string sql = "SELECT * FROM Remedes WHERE [Index Remede] = ? ;";
  struct Case {
    const char* change;  // run on the catalogue before the query runs again
    Value key;
  } cases[] = {
      {"", 5},
      {"", 9},
      {"", 42},  // absent
      {"UPDATE Remedes SET [Nom Remede] = 'Arnica montana' WHERE [Index Remede] = 5", 5},
      {"INSERT INTO Remedes VALUES (42, 3, 'Ajouté', 'Velmont')", 42},
      {"DELETE FROM Remedes WHERE [Index Remede] = 9", 9},
      {"ALTER TABLE Remedes ADD COLUMN Note VARCHAR(20)", 5},  // a new shape
      {"", Value()},
  };
  // Opened with key 2, which none of the cases uses, so rows kept by mistake from an earlier run
  // cannot pass for the right ones. The read below makes sure a row is held before the first
  // Requery.
  Recordset requeried = db().OpenRecordset(sql, RecordsetType::kDynaset, {Value(2)});
  EXPECT_EQ(requeried.Field("Nom Remede"), Value("Belladona"));
  for (const Case& c : cases) {
    // An empty change means that the key alone differs from the run before.
    if (*c.change != '\0') db().Execute(c.change);
    const std::vector<std::string> names = requeried.FieldNames();
    // The result tells whether the field names stayed the same. It is false only where ALTER TABLE
    // adds Note, which SELECT * then takes in. The last case binds Null, which equals nothing in
    // SQL, so both recordsets are empty.
    const bool same_fields = requeried.Requery({c.key});
    Recordset opened = db().OpenRecordset(sql, RecordsetType::kDynaset, {c.key});
    EXPECT_EQ(same_fields, opened.FieldNames() == names) << c.change;
    EXPECT_EQ(Shown(requeried), Shown(opened)) << c.change << " " << c.key.ToString();
  }
}

TEST_F(RecordsetTest, RequeryDropsThePendingRowAndFindsRowsAddedBefore) {
  Recordset rs = db().OpenRecordset("SELECT * FROM Remedes WHERE [Index Remede] = ? ;",
                                    RecordsetType::kDynaset, {Value(11)});
  ASSERT_TRUE(rs.Eof());
  rs.AddNew();
  rs.SetField("Index Remede", 11);
  rs.SetField("Nom Remede", "Nouveau");
  // The keyset was fixed as empty by the Eof above, so row 11 is appended to it. Run again, the
  // query finds 11 by itself; keeping the appended entry as well would show the row twice.
  rs.Update();
  rs.AddNew();
  rs.SetField("Index Remede", 12);
  // The row with key 12 is pending and has never been written. Requery drops it, so the Update
  // that follows has nothing to write and 12 does not appear in the table.
  rs.Requery({Value(11)});
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kUpdateWithoutEdit);
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs.Field("Nom Remede"), Value("Nouveau"));
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());  // the row added before comes once
  EXPECT_EQ(DumpTable(db(), "SELECT [Index Remede] FROM Remedes WHERE [Index Remede] > 10"), "11\n");
  rs.Requery({Value(11), Value(12)});  // one mark: refused when the rows are read, as by an opening
  EXPECT_ENGINE_ERROR(rs.Eof(), errors::kInvalidArgument);
  // A snapshot cannot run its query again, and a closed recordset fails with yet another number,
  // so the three refusals here can be told apart.
  Recordset snapshot = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kSnapshot);
  EXPECT_ENGINE_ERROR(snapshot.Requery({}), errors::kNotSupported);
  rs.Close();
  EXPECT_ENGINE_ERROR(rs.Requery({Value(11)}), errors::kObjectInvalid);
}

// A row read with a search or a keyset stands for a read of it only while
// nothing runs on the connection: an Edit after a change reads the row again,
// in a transaction or not, with the fast paths or without.
TEST_F(RecordsetTest, EditReadsTheRowAgainAfterAnyChange) {
  const std::string keyed = "SELECT * FROM Remedes WHERE [Index Remede] = ? ;";
  struct Case {
    bool fast;
    bool in_transaction;
    bool requeried;  // located by a keyed query run again, else by FindFirst
  };
  for (const Case& c : {Case{true, true, false}, Case{true, true, true}, Case{true, false, false},
                        Case{true, false, true}, Case{false, true, false}, Case{false, true, true}}) {
    SCOPED_TRACE(std::string(c.fast ? "fast" : "plain") + (c.in_transaction ? " in a transaction" : "") +
                 (c.requeried ? " requeried" : " searched"));
    db().Execute("UPDATE Remedes SET [Nom Remede] = 'Arnica' WHERE [Index Remede] = 5");
    db().SetFastPaths(FastPaths(c.fast));
    if (c.in_transaction) db().BeginTrans();
    Recordset searched = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
    Recordset requeried = db().OpenRecordset(keyed, RecordsetType::kDynaset, {Value(2)});
    // Both recordsets are opened in each pass, but only the chosen one is placed on row 5.
    Recordset& rs = c.requeried ? requeried : searched;
    if (c.requeried) {
      requeried.Requery({Value(5)});
      ASSERT_FALSE(requeried.Eof());
    } else {
      searched.FindFirst("[Index Remede]=5");
      ASSERT_FALSE(searched.NoMatch());
    }
    // Run after row 5 was located, so a copy of it kept from the search or the keyed query is now
    // out of date.
    db().Execute("UPDATE Remedes SET [Nom Remede] = 'Changé' WHERE [Index Remede] = 5");
    rs.Edit();
    EXPECT_EQ(rs.Field("Nom Remede"), Value("Changé"));
    // Equal to what the table holds now, so not a change. Compared with a stale 'Arnica' it would
    // wrongly count as one.
    rs.SetField("Nom Remede", "Changé");
    EXPECT_FALSE(rs.EditChangesRow());
    rs.CancelUpdate();
    // Unchanged since, the row read by the Edit is the one the next Edit finds.
    rs.Edit();
    // The opposite trap: 'Arnica' is what the row held when it was located. Compared with that old
    // copy, the edit would look empty, Update would write nothing and the table would keep
    // 'Changé'.
    rs.SetField("Nom Remede", "Arnica");
    EXPECT_TRUE(rs.EditChangesRow());
    rs.Update();
    if (c.in_transaction) db().CommitTrans();
    EXPECT_EQ(DumpTable(db(), "SELECT [Nom Remede] FROM Remedes WHERE [Index Remede] = 5"), "'Arnica'\n");
  }
}

// A field read keeps its row until the recordset moves, as it always did,
// even when the row is read with the search that found it.
TEST_F(RecordsetTest, AFieldReadKeepsItsRowUntilAMove) {
  for (bool fast : {true, false}) {
    db().SetFastPaths(FastPaths(fast));
    // The rollback at the end of the pass restores 'Calendula', which the next pass expects to
    // find.
    db().BeginTrans();
    Recordset rs = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
    rs.FindFirst("[Index Remede]=9");
    EXPECT_EQ(rs.Field("Nom Remede"), Value("Calendula")) << fast;
    db().Execute("UPDATE Remedes SET [Nom Remede] = 'Souci' WHERE [Index Remede] = 9");
    // The first Field call has read the row, and later reads come from that reading even though
    // the table has changed. The new search below lets go of it and sees 'Souci'.
    EXPECT_EQ(rs.Field("Nom Remede"), Value("Calendula")) << fast;
    rs.FindFirst("[Index Remede]=9");
    EXPECT_EQ(rs.Field("Nom Remede"), Value("Souci")) << fast;
    db().Rollback();
  }
}

// A dynaset that searches again and again, as a merge loop's does, finds
// what a dynaset searching once finds, whatever the criteria in between.
TEST_F(RecordsetTest, SearchesInARowFindWhatAFirstSearchFinds) {
  // The order matters: searches that succeed are mixed with a fraction, a text, an unknown field
  // and malformed criteria, so that anything kept from one search, or left behind by a failed one,
  // would show in the next.
  const char* criteria[] = {
      "[Index Remede]=5",    "[Index Remede]= 9",   "[Index Remede]=2.5",  "[Index Remede]=2",
      "[Index Remede]='9'",  "[Index Remede]=9",    "[index remede]=5",    "[Index Remede]=5x",
      "[Index Remede]=2",    "[Index Remede]=9 AND [Index GroupeRem]=2", "[Index Remede]=5",
      "[Nom Remede]='arnica'", "[Index Remede]=9",  "[Inconnu]=1",         "[Index Remede]=-5",
      "[Index Remede]=5 AND", "[Index Remede]=2",
  };
  // Where a search leaves the recordset: its error, or NoMatch and the current row's key.
  auto after = [](Recordset& rs, const char* criterion) {
    const int error = testing::ErrorNumberOf([&] { rs.FindFirst(criterion); });
    if (error != 0) return "error " + std::to_string(error);
    // The current row can still be read after a search without a match, so its key is part of the
    // comparison.
    return std::string(rs.NoMatch() ? "no match, at " : "at ") + rs.Field("Index Remede").ToString();
  };
  Recordset searching = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
  for (const char* criterion : criteria) {
    Recordset fresh = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
    // Both start from the first row; otherwise the positions after a search without a match could
    // differ merely because of the earlier searches.
    fresh.MoveFirst();
    searching.MoveFirst();
    EXPECT_EQ(after(searching, criterion), after(fresh, criterion)) << criterion;
  }
}

// Fields by position give what fields by name give, with the same errors.
// Every kind of recordset, at every row and on a pending row, reads and
// writes by position what it does by name, with the same refusals.
TEST_F(RecordsetTest, FieldsByPositionAreFieldsByName) {
  Recordset snapshot = db().OpenRecordset("SELECT [Nom Remede], [Index Remede] FROM Remedes ORDER BY 2",
                                          RecordsetType::kSnapshot);
  Recordset dynaset = db().OpenRecordset("SELECT * FROM Remedes ORDER BY [Index Remede]", RecordsetType::kDynaset);
  // Values are given row by row in the order of the names, so these four make two rows: 3 with
  // "x", and Null with "y".
  Recordset held = HoldRows({"Coef", "Nom"}, {Value(3), Value("x"), Value(), Value("y")});
  for (Recordset* rs : {&snapshot, &dynaset, &held}) {
    const std::vector<std::string> names = rs->FieldNames();
    int rows = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++rows) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rs->FieldPosition(names[i]), i);
        EXPECT_EQ(rs->FieldAt(i), rs->Field(names[i])) << names[i];
      }
      EXPECT_ENGINE_ERROR(rs->FieldAt(names.size()), errors::kItemNotFound);
    }
    // Keeps the comparisons above from passing on no rows at all; the held recordset has two rows,
    // the others three.
    EXPECT_GE(rows, 2);
    EXPECT_ENGINE_ERROR(rs->FieldAt(0), errors::kNoCurrentRecord);
    EXPECT_ENGINE_ERROR(rs->FieldPosition("Inconnu"), errors::kItemNotFound);
    rs->MoveFirst();
  }
  dynaset.AddNew();
  dynaset.SetField("Index Remede", 7);
  EXPECT_EQ(dynaset.FieldAt(dynaset.FieldPosition("Index Remede")), Value(7));
  EXPECT_EQ(dynaset.FieldAt(dynaset.FieldPosition("Nom Labo")), dynaset.Field("Nom Labo"));
  dynaset.CancelUpdate();
  EXPECT_EQ(snapshot.FieldPosition("index remede"), 1u);
  EXPECT_ENGINE_ERROR(snapshot.SetFieldAt(0, "x"), errors::kReadOnly);
  EXPECT_ENGINE_ERROR(dynaset.SetFieldAt(2, "x"), errors::kUpdateWithoutEdit);
  dynaset.Edit();
  EXPECT_ENGINE_ERROR(dynaset.SetFieldAt(9, "x"), errors::kItemNotFound);
  // Refused for its length, but the Edit stays open, so the valid name set next is accepted and
  // written. The row edited is the first one, key 2, because MoveFirst placed the dynaset there
  // and cancelling the added row did not move it.
  EXPECT_ENGINE_ERROR(dynaset.SetFieldAt(2, std::string(101, 'x')), errors::kFieldTooSmall);
  dynaset.SetFieldAt(dynaset.FieldPosition("Nom Remede"), "Belladone");
  EXPECT_EQ(dynaset.FieldAt(2), Value("Belladone"));
  dynaset.Update();
  while (!snapshot.Eof()) snapshot.MoveNext();
  EXPECT_ENGINE_ERROR(snapshot.FieldAt(0), errors::kNoCurrentRecord);
  EXPECT_EQ(DumpTable(db(), "SELECT [Nom Remede] FROM Remedes WHERE [Index Remede] = 2"), "'Belladone'\n");
}

TEST_F(RecordsetTest, PendingRowRules) {
  Recordset rs = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kUpdateWithoutEdit);
  EXPECT_ENGINE_ERROR(rs.SetField("Nom Remede", "x"), errors::kUpdateWithoutEdit);
  EXPECT_ENGINE_ERROR(rs.CancelUpdate(), errors::kUpdateWithoutEdit);
  rs.AddNew();
  rs.SetField("Index Remede", 5);
  // The key 5 is taken. A refused Update leaves the row pending, so its key can be corrected to 6
  // and the row written without a second AddNew.
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kDuplicateKey);
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kDuplicateKey);  // still pending
  rs.SetField("Index Remede", 6);
  rs.Update();  // the pending row, corrected, is written
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kUpdateWithoutEdit);
  rs.AddNew();
  rs.SetField("Index Remede", 5);
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kDuplicateKey);
  rs.CancelUpdate();
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kUpdateWithoutEdit);
  rs.AddNew();
  rs.MoveFirst();  // a move drops the pending row
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kUpdateWithoutEdit);
  // Only 6 is new. The second row with key 5 was cancelled, and the blank one was dropped by
  // MoveFirst.
  EXPECT_EQ(DumpTable(db(), "SELECT [Index Remede] FROM Remedes ORDER BY 1"), "2\n5\n6\n9\n");
  Recordset empty = db().OpenRecordset("SELECT * FROM Remedes WHERE 0", RecordsetType::kDynaset);
  EXPECT_ENGINE_ERROR(empty.Edit(), errors::kNoCurrentRecord);
}

TEST_F(RecordsetTest, SetFieldChecksTheFieldType) {
  db().Execute("CREATE TABLE Types (Court SMALLINT, Long INTEGER, Texte VARCHAR(5), Memo TEXT, Image BLOB, "
               "Reel DOUBLE, Libre)");
  Recordset rs = db().OpenRecordset("SELECT * FROM Types", RecordsetType::kDynaset);
  rs.AddNew();
  // All cases set fields of one pending row. SMALLINT takes -32768 to 32767 and INTEGER ends at
  // 2147483647; texts are converted when they hold a number, blanks around it included. VARCHAR(5)
  // counts characters, so 'éèàùç' fits with its ten UTF-8 bytes, while the number 123456 becomes a
  // text of six and does not.
  struct Case {
    const char* field;
    Value value;
    int expected;  // error number, 0 when accepted
  } cases[] = {
      {"Court", Value(32767), 0},
      {"Court", Value(-32768), 0},
      {"Court", Value(32768), errors::kNumericOverflow},
      {"Court", Value(-32769), errors::kNumericOverflow},
      {"Court", Value(" 12 "), 0},
      {"Court", Value("douze"), errors::kTypeConversion},
      {"Court", Value(Bytes{1}), errors::kTypeConversion},
      {"Court", Value(2.5), errors::kNumericOverflow},  // a fraction is never rounded
      {"Court", Value("2.5"), errors::kNumericOverflow},
      {"Long", Value(100.5), errors::kNumericOverflow},
      {"Long", Value(-0.25), errors::kNumericOverflow},
      {"Court", Value(3.0), 0},
      {"Long", Value(std::int64_t{2147483647}), 0},
      {"Long", Value(std::int64_t{2147483648}), errors::kNumericOverflow},
      {"Long", Value(1e300), errors::kNumericOverflow},
      {"Texte", Value("abcde"), 0},
      {"Texte", Value("éèàùç"), 0},  // characters, not bytes
      {"Texte", Value("abcdef"), errors::kFieldTooSmall},
      {"Texte", Value(123456), errors::kFieldTooSmall},
      {"Memo", Value(std::string(100000, 'm')), 0},
      {"Image", Value(Bytes{0, 1, 2}), 0},
      {"Image", Value(3), errors::kTypeConversion},
      {"Reel", Value("1.5"), 0},
      {"Reel", Value("x"), errors::kTypeConversion},
      {"Libre", Value(Bytes{9}), 0},
      {"Texte", Value(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_ENGINE_ERROR(rs.SetField(c.field, c.value), c.expected) << c.field << " " << c.value.ToString();
  }
  // Court, Long and Texte get their final values here. Reel and Libre keep theirs from the cases:
  // 1.5 is still there although "x" was offered after it, so a refused value leaves the earlier
  // one in place.
  rs.SetField("Court", 2.0);
  rs.SetField("Long", "-7");
  rs.SetField("Texte", 12);
  rs.Update();
  EXPECT_EQ(DumpTable(db(), "SELECT Court, Long, Texte, Reel, Libre FROM Types"), "2 | -7 | '12' | 1.5 | <1 bytes>\n");
}

TEST_F(RecordsetTest, ConstraintFailuresAreMappedAtUpdate) {
  // Each row sets a single field, so some fail for what they leave out: an address without a lab
  // name is refused as a missing value. 'SORINEL' collides with 'Sorinel' because the key ignores
  // case.
  struct Case {
    const char* sql;
    const char* field;
    Value value;
    int expected;
  } cases[] = {
      {"SELECT * FROM Labos", "Nom Labo", Value("Sorinel"), errors::kDuplicateKey},
      {"SELECT * FROM Labos", "Nom Labo", Value("SORINEL"), errors::kDuplicateKey},
      {"SELECT * FROM Labos", "Nom Labo", Value(""), errors::kZeroLengthNotAllowed},
      {"SELECT * FROM Labos", "Adresse Labo", Value("x"), errors::kValueRequired},
      {"SELECT * FROM Remedes", "Index Remede", Value(), errors::kValueRequired},
      {"SELECT * FROM [Liens Remede-Symptome]", "Coef", Value(12), errors::kValidationRule},
  };
  for (const Case& c : cases) {
    Recordset rs = db().OpenRecordset(c.sql, RecordsetType::kDynaset);
    rs.AddNew();
    rs.SetField(c.field, c.value);
    EXPECT_ENGINE_ERROR(rs.Update(), c.expected) << c.sql << " " << c.field;
    std::optional<EngineError> handed_back = rs.TryUpdate();  // still pending: the same refusal
    ASSERT_TRUE(handed_back.has_value()) << c.sql << " " << c.field;
    EXPECT_EQ(handed_back->Number(), c.expected);
    EXPECT_EQ(handed_back->Description(), DescribeError(c.expected));
  }
  // Breaks a rule between two tables: no lab is named 'Inconnu', so the remedy has no related
  // record.
  Recordset remedes = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
  remedes.AddNew();
  remedes.SetField("Index Remede", 40);
  remedes.SetField("Nom Labo", "Inconnu");
  EXPECT_ENGINE_ERROR(remedes.Update(), errors::kRelatedRecordRequired);
}

TEST_F(RecordsetTest, RefusedRowUndoesOnlyItselfInsideATransaction) {
  {
    CommitGuard transaction(db());
    Recordset rs = db().OpenRecordset("SELECT * FROM [Liens Remede-Symptome]", RecordsetType::kDynaset);
    // The third row repeats the key of the first. Its refusal must undo that row alone: 1 and 2,
    // written before it in the same transaction, stay, and 3 can still be added.
    for (int symptome : {1, 2, 1, 3}) {
      rs.AddNew();
      rs.SetField("Index Remede", 5);
      rs.SetField("Index Symptome", symptome);
      rs.SetField("Coef", symptome);
      try {
        rs.Update();
      } catch (const EngineError& e) {
        EXPECT_EQ(e.Number(), errors::kDuplicateKey);
        rs.CancelUpdate();
      }
    }
  }
  EXPECT_EQ(DumpTable(db(), "SELECT * FROM [Liens Remede-Symptome]"), "5 | 1 | 1\n5 | 2 | 2\n5 | 3 | 3\n");
}

// A present key is told from the rows written, another broken rule by the
// engine: a row breaking both is refused for the other rule, checked first.
TEST_F(RecordsetTest, ARowWithAPresentKeyAndAnotherFaultIsRefusedForTheOther) {
  Recordset rs = db().OpenRecordset("SELECT * FROM [Liens Remede-Symptome]", RecordsetType::kDynaset);
  const auto offer = [&](int coef) {
    rs.AddNew();
    rs.SetField("Index Remede", 5);
    rs.SetField("Index Symptome", 1);
    rs.SetField("Coef", coef);
    std::optional<EngineError> error = rs.TryUpdate();
    if (error) rs.CancelUpdate();
    return error ? error->Number() : 0;
  };
  EXPECT_EQ(offer(1), 0);
  // Breaks two rules at once, the limit on Coef and the key already present, and must report the
  // first. With a valid Coef of 2, the next offer is refused for its key.
  EXPECT_EQ(offer(12), errors::kValidationRule);
  EXPECT_EQ(offer(2), errors::kDuplicateKey);
  EXPECT_EQ(DumpTable(db(), "SELECT * FROM [Liens Remede-Symptome]"), "5 | 1 | 1\n");
  rs.MoveFirst();
  EXPECT_EQ(rs.Field("Coef"), Value(1));
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());  // the refused rows are not in the dynaset
}

TEST(HeldRowsTest, ReadsTheRowsHeldAsASnapshotWould) {
  // Four values for two fields make the rows (5, 1) and (9, Null).
  Recordset rows = HoldRows({"Index Remede", "Coef"}, {5, 1, 9, Value()});
  std::vector<Value> seen;
  for (; !rows.Eof(); rows.MoveNext()) {
    seen.push_back(rows.Field("index remede"));
    seen.push_back(rows.Field("COEF"));
  }
  EXPECT_EQ(seen, (std::vector<Value>{5, 1, 9, Value()}));
  EXPECT_ENGINE_ERROR(rows.MoveNext(), errors::kNoCurrentRecord);
  rows.MoveFirst();
  EXPECT_ENGINE_ERROR(rows.Field("Nom"), errors::kItemNotFound);
  EXPECT_ENGINE_ERROR(rows.AddNew(), errors::kReadOnly);
  EXPECT_TRUE(HoldRows({"Coef"}, {}).Eof());
  // One value cannot fill a row of two fields. This is reported as a misuse by the caller, with a
  // standard exception and no engine number.
  EXPECT_THROW(HoldRows({"Index Remede", "Coef"}, {5}), std::invalid_argument);
}

// A chunk of rows is added in one statement, a present or repeated key left
// as it is; when the table would refuse any row, nothing of the chunk is
// written, also what a failing statement had written before the refusal.
TEST_F(RecordsetTest, TryAddRowsAddsTheWholeChunkOrNothing) {
  db().Execute("INSERT INTO [Liens Remede-Symptome] VALUES (5, 1, 1)");
  const std::vector<std::string> fields = {"index remede", "Index Symptome", "Coef"};
  const char* const untouched = "5 | 1 | 1\n";
  // The first case holds five rows of three values. (5, 1) is in the table and (5, 2) comes twice,
  // so three rows are added: Coef stays 1 for the former and 3, the first value offered, for the
  // latter. In the check case (5, 3, 2) is valid by itself, yet must vanish when the next row's 12
  // is refused.
  struct Case {
    const char* what;
    std::vector<Value> values;
    std::optional<std::size_t> added;
    const char* table;
  } cases[] = {
      {"new keys, a present key, a repeated key, a number as text",
       {5, 1, 2, 5, 2, 3, 6, 1, 4, 5, 2, 5, Value("7"), 1, Value()}, 3,
       "5 | 1 | 1\n5 | 2 | 3\n6 | 1 | 4\n7 | 1 | Null\n"},
      {"a value the field cannot hold", {5, 3, 2, 5, 4, 70000}, std::nullopt, untouched},
      {"a key that is no number", {5, 3, 2, Value("x"), 4, 2}, std::nullopt, untouched},
      {"a check refused after a row", {5, 3, 2, 5, 4, 12}, std::nullopt, untouched},
      {"values that are not whole rows", {5, 3, 2, 5}, std::nullopt, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      CommitGuard transaction(db());
      Recordset rs = db().OpenRecordset("SELECT * FROM [Liens Remede-Symptome]", RecordsetType::kDynaset);
      EXPECT_EQ(rs.TryAddRows(fields, c.values), c.added);
      EXPECT_EQ(DumpTable(db(), "SELECT * FROM [Liens Remede-Symptome] ORDER BY 1, 2"), c.table);
      // The dynaset reads the rows added when it first reads its rows.
      std::size_t rows = 0;
      for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) ++rows;
      // The row present from the start is counted besides those added: 3 + 1 = 4 in the first
      // case, 0 + 1 = 1 in the refused ones.
      EXPECT_EQ(rows, c.added.value_or(0) + 1);
      // Takes the table back to its single first row, which the next case relies on.
      db().Execute("DELETE FROM [Liens Remede-Symptome] WHERE [Index Remede] <> 5 OR [Index Symptome] <> 1");
    }
  }
}

// Where rows added beside the dynaset could be missed or mixed with one of its
// own, it writes nothing: the caller offers the rows one by one.
TEST_F(RecordsetTest, TryAddRowsWritesNothingWhereItCannotAddBesideTheDynaset) {
  const std::vector<std::string> fields = {"Index Remede", "Index Symptome"};
  const std::vector<Value> values = {5, 1, 5, 2};
  Recordset rs = db().OpenRecordset("SELECT * FROM [Liens Remede-Symptome]", RecordsetType::kDynaset);
  EXPECT_EQ(rs.TryAddRows(fields, values), std::nullopt) << "outside a transaction";
  // Open from here to the end of the test, so the refusals that follow cannot be put down to a
  // missing transaction.
  CommitGuard transaction(db());
  rs.AddNew();
  EXPECT_EQ(rs.TryAddRows(fields, values), std::nullopt) << "a row pending";
  rs.CancelUpdate();
  EXPECT_EQ(rs.TryAddRows({"Index Remede", "Index Remede"}, values), std::nullopt) << "a field twice";
  EXPECT_EQ(rs.TryAddRows({"Index Remede", "Nom"}, values), std::nullopt) << "an unknown field";
  // Reads the rows and so fixes the keyset; rows added beside it from now on would be missed.
  rs.MoveFirst();
  EXPECT_EQ(rs.TryAddRows(fields, values), std::nullopt) << "its rows read";
  Recordset snapshot = db().OpenRecordset("SELECT * FROM [Liens Remede-Symptome]", RecordsetType::kSnapshot);
  EXPECT_EQ(snapshot.TryAddRows(fields, values), std::nullopt) << "a snapshot";
  EXPECT_EQ(DumpTable(db(), "SELECT * FROM [Liens Remede-Symptome]"), "");
}

// A present key is told by the rows a statement wrote only where nothing but
// the statement decides them: a trigger, a conflict clause of the table's own
// or fast paths turned off leave the rows to be offered one by one.
TEST_F(RecordsetTest, TryAddRowsWritesNothingWhereTheTableDecidesMore) {
  const std::vector<std::string> fields = {"k", "v"};
  const std::vector<Value> values = {1, 1, 2, 2};
  const struct {
    const char* what;
    const char* table;
    const char* trigger;
    bool fast;
  } cases[] = {
      {"a trigger", "CREATE TABLE Cas (k INT PRIMARY KEY, v INT)",
       "CREATE TRIGGER Rien AFTER INSERT ON Cas BEGIN SELECT 1; END", true},
      {"a conflict clause", "CREATE TABLE Cas (k INT PRIMARY KEY ON CONFLICT IGNORE, v INT)", nullptr, true},
      {"the fast paths off", "CREATE TABLE Cas (k INT PRIMARY KEY, v INT)", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db().Execute(c.table);
    if (c.trigger != nullptr) db().Execute(c.trigger);
    db().SetFastPaths(FastPaths(c.fast));
    {
      // The block ends the transaction and destroys the recordset before Cas is read and dropped
      // for the next case.
      CommitGuard transaction(db());
      Recordset rs = db().OpenRecordset("SELECT * FROM Cas", RecordsetType::kDynaset);
      EXPECT_EQ(rs.TryAddRows(fields, values), std::nullopt);
    }
    EXPECT_EQ(DumpTable(db(), "SELECT * FROM Cas"), "");
    db().Execute("DROP TABLE Cas");
  }
  // The counterpart of the cases above: the same fields and values are added on a plain table with
  // the fast paths on, so the refusals came from the trigger, the conflict clause and the switch,
  // not from the rows.
  db().SetFastPaths(FastPaths(true));
  CommitGuard transaction(db());
  db().Execute("CREATE TABLE Cas (k INT PRIMARY KEY, v INT)");
  Recordset rs = db().OpenRecordset("SELECT * FROM Cas", RecordsetType::kDynaset);
  EXPECT_EQ(rs.TryAddRows(fields, values), 2u) << "a plain table";
}

// A failing disk is no refusal of the rows: it leaves at once.
TEST_F(RecordsetTest, TryAddRowsRaisesAFailingDisk) {
  for (const int code : {SQLITE_FULL, SQLITE_IOERR}) {
    SCOPED_TRACE(code);
    testing::FailingVfs vfs;
    // The code is part of the file name, so the second pass does not meet the database of the
    // first.
    Database database = Engine::CreateDatabase(dir_.File("Disque" + std::to_string(code) + ".mdb"));
    database.Execute("CREATE TABLE Cas (k INT PRIMARY KEY, v BLOB)");
    // More than the page cache holds: the statement writes.
    std::vector<Value> values(400, Value(Bytes(60000, 7)));
    // The 400 values are 200 rows of a key and a blob. The even places get the keys 0 to 199, and
    // the blobs come to 200 times 60000 bytes, about 12 MB.
    for (std::size_t row = 0; row < 200; ++row) values[2 * row] = Value(static_cast<std::int64_t>(row));
    CommitGuard transaction(database);
    Recordset rs = database.OpenRecordset("SELECT * FROM Cas", RecordsetType::kDynaset);
    // Armed after the table exists and the recordset is open, so that the chunk is what meets the
    // failing write.
    vfs.Arm(testing::Fault{.call = testing::FaultCall::kWrite, .nth = 1, .code = code, .sticky = true});
    EXPECT_ENGINE_ERROR(rs.TryAddRows({"k", "v"}, values),
                        code == SQLITE_FULL ? errors::kDiskFull : errors::kDiskError);
    vfs.Disarm();
    rs.Close();
    database.Close();
  }
}

TEST_F(RecordsetTest, TryUpdateHandsBackWhatUpdateRaises) {
  Recordset rs = db().OpenRecordset("SELECT * FROM [Liens Remede-Symptome]", RecordsetType::kDynaset);
  // With no row pending, TryUpdate hands the error back as it does for a refused row, instead of
  // raising it.
  std::optional<EngineError> no_edit = rs.TryUpdate();
  ASSERT_TRUE(no_edit.has_value());
  EXPECT_EQ(no_edit->Number(), errors::kUpdateWithoutEdit);
  std::string refused;
  for (int symptome : {1, 1, 2}) {
    rs.AddNew();
    rs.SetField("Index Remede", 9);
    rs.SetField("Index Symptome", symptome);
    if (std::optional<EngineError> error = rs.TryUpdate()) {
      refused += std::to_string(symptome) + ":" + std::to_string(error->Number()) + " ";
      rs.CancelUpdate();
    }
  }
  // Only the second offer of symptom 1 was refused; 3022 is the number of a duplicate key.
  EXPECT_EQ(refused, "1:3022 ");
  EXPECT_EQ(DumpTable(db(), "SELECT [Index Symptome] FROM [Liens Remede-Symptome] ORDER BY 1"), "1\n2\n");
  Recordset snapshot = db().OpenRecordset("SELECT * FROM Labos", RecordsetType::kSnapshot);
  // That a snapshot cannot be written is handed back as well and not raised.
  ASSERT_TRUE(snapshot.TryUpdate().has_value());
}

TEST_F(RecordsetTest, DynasetForAddingOnlyDoesNotReadItsTable) {
  Recordset rs = db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kDynaset);
  // Dropping the rows behind the dynaset's back is seen only when the keyset is read.
  db().Execute("DELETE FROM Remedes");
  rs.AddNew();
  rs.SetField("Index Remede", 77);
  rs.Update();
  // This is the first reading of the rows. Had the opening read them, the three deleted remedies
  // would still be in the keyset; only 77 may be there, and once.
  rs.MoveFirst();
  EXPECT_EQ(rs.Field("Index Remede"), Value(77));
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
}

TEST_F(RecordsetTest, SnapshotIsReadOnlyAndClosedRecordsetIsInvalid) {
  Recordset rs = db().OpenRecordset("SELECT * FROM Labos", RecordsetType::kSnapshot);
  EXPECT_ENGINE_ERROR(rs.AddNew(), errors::kReadOnly);
  EXPECT_ENGINE_ERROR(rs.Edit(), errors::kReadOnly);
  rs.Close();
  // After Close even a plain question about the position is an error.
  EXPECT_ENGINE_ERROR(rs.Eof(), errors::kObjectInvalid);
}

TEST_F(RecordsetTest, RecordsetKeepsTheConnectionAfterDatabaseClose) {
  Recordset rs = db().OpenRecordset("SELECT * FROM Remedes ORDER BY [Index Remede]", RecordsetType::kDynaset);
  // Closes the Database object while the recordset is still open. The recordset must keep the
  // connection alive by itself, for the edit and the write below as well as for reading.
  db().Close();
  EXPECT_FALSE(db().IsOpen());
  EXPECT_EQ(rs.Field("Index Remede"), Value(2));
  rs.Edit();
  rs.SetField("Nom Remede", "Bella");
  rs.Update();
  rs.Close();
  // Opened again from the file, so the name is read through a new connection and must really have
  // been written.
  Database again = Engine::OpenDatabase(dir_.File("Kalimo.mdb"), {}, "");
  EXPECT_EQ(DumpTable(again, "SELECT [Nom Remede] FROM Remedes WHERE [Index Remede] = 2"), "'Bella'\n");
}

// The forms of the classic dialect the update's queries take open as dynasets:
// no blank after SELECT, table.*, qualified and bracketed names, nested
// parentheses, a blank or none around the equals sign.
TEST_F(RecordsetTest, ClassicQueryFormsOpenAsDynasets) {
  // The expected fields are listed in the order of the SELECT, each followed by a comma, with
  // qualifiers and brackets gone. Each query picks one key or none: excluding 5 and 9, for
  // example, leaves 2.
  struct Case {
    const char* sql;
    const char* fields;
    const char* key;  // of the one row selected; nullptr: no row
  } cases[] = {
      {"SELECT* FROM [Remedes] WHERE [Index Remede]=9 ;",
       "Index Remede,Index GroupeRem,Nom Remede,Nom Labo,", "9"},
      {"SELECT Remedes.* From Remedes WHERE (Remedes.[Index Remede]<>5) AND "
       "(Remedes.[Index Remede]<>9);",
       "Index Remede,Index GroupeRem,Nom Remede,Nom Labo,", "2"},
      {"SELECT Remedes.[Index Remede], Remedes.[Nom Remede] From Remedes WHERE "
       "(((Remedes.[Index Remede])=5));",
       "Index Remede,Nom Remede,", "5"},
      {"SELECT [Index Remede], [Nom Remede] FROM Remedes WHERE [Index Remede]= 9 ;",
       "Index Remede,Nom Remede,", "9"},
      {"SELECT [Index Remede] FROM Remedes WHERE ([Index Remede] = 4);", "Index Remede,", nullptr},
  };
  for (const Case& c : cases) {
    Recordset rs = db().OpenRecordset(c.sql, RecordsetType::kDynaset);
    std::string fields;
    for (const std::string& name : rs.FieldNames()) fields += name + ",";
    EXPECT_EQ(fields, c.fields) << c.sql;
    if (c.key == nullptr) {
      EXPECT_TRUE(rs.Eof()) << c.sql;
    } else {
      ASSERT_FALSE(rs.Eof()) << c.sql;
      EXPECT_EQ(rs.Field("Index Remede").AsText(), c.key) << c.sql;
      // One step must reach Eof, which shows that the condition selected this row alone.
      rs.MoveNext();
      EXPECT_TRUE(rs.Eof()) << c.sql;
    }
  }
}

}  // namespace
}  // namespace kalimo
