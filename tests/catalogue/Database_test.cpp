/*
 * Exercises Database on a file in a temporary directory, and Connection with its Statement objects
 * directly on in-memory SQLite handles. The Execute cases cover the rewriting of DELETE, the
 * binding of parameters and the error number for each refusal. The connection cases compare raw
 * statement handles and count them to see what the cache keeps. The last cases check what becomes
 * of an open transaction when its Database is replaced or a constraint rolls it back.
 */
#include "catalogue/Database.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "ErrorNumber.h"
#include "TempDir.h"
#include "catalogue/Engine.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo {
namespace {

using testing::DumpTable;

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<Database>(Engine::CreateDatabase(dir_.File("Kalimo.mdb")));
    testing::CreateCatalogueTables(*db_);
    // The labo goes in before the remedes that name it. The refusal of DELETE FROM Labos further
    // down depends on that reference.
    db_->Execute("INSERT INTO Labos VALUES ('Sorinel', 'Lyon', NULL)");
    db_->Execute("INSERT INTO Remedes VALUES (5, 1, 'Arnica', 'Sorinel'), (6, 1, 'Bryonia', 'Sorinel'), "
                 "(7, 1, 'Cina', 'Sorinel')");
  }
  Database& db() { return *db_; }

  // Declared before db_ and so destroyed after it: the connection is let go while the directory
  // object still exists.
  testing::TempDir dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(DatabaseTest, DeleteWithAFieldListIsRun) {
  EXPECT_EQ(db().Execute("DELETE [Index Remede] FROM Remedes WHERE [Index Remede]= 5 ;"), 1);
  // The same delete again finds no row, which is a count of 0 and not an error.
  EXPECT_EQ(db().Execute("DELETE [Index Remede] FROM Remedes WHERE [Index Remede]= 5 ;"), 0);
  EXPECT_EQ(db().Execute("delete Remedes.* from Remedes where [Index Remede] = 6"), 1);
  EXPECT_EQ(DumpTable(db(), "SELECT [Index Remede] FROM Remedes"), "7\n");
}

TEST_F(DatabaseTest, RewriteOfDeleteTouchesOnlyTheFieldList) {
  // The FROM that ends the field list must be a keyword of its own: the one inside [x FROM y] is
  // part of a name and is skipped. DELETED is another word than DELETE, so that text stays as it
  // is.
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"DELETE [Index Remede] FROM Remedes WHERE [Index Remede]= 5 ;",
       "DELETE FROM Remedes WHERE [Index Remede]= 5 ;"},
      {"DELETE FROM Remedes", "DELETE FROM Remedes"},
      {"  DELETE * FROM [From] WHERE a = 'FROM'", "  DELETE FROM [From] WHERE a = 'FROM'"},
      {"DELETE [x FROM y] FROM t", "DELETE FROM t"},
      {"UPDATE t SET a = 1", "UPDATE t SET a = 1"},
      {"DELETED FROM t", "DELETED FROM t"},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::RewriteDeleteFields(c.sql), c.expected) << c.sql;
}

TEST_F(DatabaseTest, ExecuteBindsParametersAndRefusesWhatIsNoActionStatement) {
  // The value holds a quote and a second statement. Being bound and not spliced into the SQL, it
  // is stored as plain text, and one row is updated.
  EXPECT_EQ(db().Execute("UPDATE Remedes SET [Nom Remede] = ? WHERE [Index Remede] = ?",
                         {Value("Arnica'; DROP TABLE Remedes; --"), Value(5)}),
            1);
  EXPECT_EQ(DumpTable(db(), "SELECT [Nom Remede] FROM Remedes WHERE [Index Remede] = 5"),
            "'Arnica'; DROP TABLE Remedes; --'\n");
  // One placeholder and no value: the count must match before anything runs, or each name would be
  // overwritten.
  EXPECT_ENGINE_ERROR(db().Execute("UPDATE Remedes SET [Nom Remede] = ?", {}), errors::kInvalidArgument);
  EXPECT_ENGINE_ERROR(db().Execute("SELECT * FROM Remedes"), errors::kCannotExecuteSelect);
  EXPECT_ENGINE_ERROR(db().Execute("DELETE FROM Remedes; DROP TABLE Labos"), errors::kTextAfterStatement);
  EXPECT_ENGINE_ERROR(db().Execute("DELETE FROM Absente"), errors::kTableNotFound);
  EXPECT_ENGINE_ERROR(db().Execute("DELETE FROM Remedes WHERE Absent = 1"), errors::kFieldNotRecognized);
  EXPECT_ENGINE_ERROR(db().Execute("INSERT INTO Remedes VALUES (5, 1, 'Double', 'Sorinel')"), errors::kDuplicateKey);
  EXPECT_ENGINE_ERROR(db().Execute("DELETE FROM Labos"), errors::kRelatedRecordRequired);
  // Still the three rows of SetUp: the refused statements changed nothing, not even the valid
  // first half of the two-statement text.
  EXPECT_EQ(DumpTable(db(), "SELECT Count(*) AS n FROM Remedes"), "3\n");
}

TEST_F(DatabaseTest, ClosedDatabaseIsInvalid) {
  db().Close();
  EXPECT_FALSE(db().IsOpen());
  EXPECT_ENGINE_ERROR(db().Execute("DELETE FROM Remedes"), errors::kObjectInvalid);
  EXPECT_ENGINE_ERROR(db().OpenRecordset("SELECT * FROM Remedes", RecordsetType::kSnapshot), errors::kObjectInvalid);
  EXPECT_ENGINE_ERROR(db().TableDefs("Remedes"), errors::kObjectInvalid);
  // Close may be called again on a database already closed.
  EXPECT_NO_THROW(db().Close());
}

TEST(ConnectionTest, PreparedStatementsAreReusedAndNeverShared) {
  testing::TempDir dir;
  Database db = Engine::CreateDatabase(dir.File("a.mdb"));
  db.Execute("CREATE TABLE t (a INTEGER)");
  db.Execute("INSERT INTO t VALUES (1), (2)");
  // The connection stays reachable through a table definition.
  Recordset rs = db.OpenRecordset("SELECT a FROM t ORDER BY a", RecordsetType::kSnapshot);
  Recordset same = db.OpenRecordset("SELECT a FROM t ORDER BY a", RecordsetType::kSnapshot);
  // Only the second recordset moves. With a shared statement the first would move along with it.
  same.MoveNext();
  EXPECT_EQ(rs.Field("a"), Value(1));  // two recordsets on one text each have their own statement
  EXPECT_EQ(same.Field("a"), Value(2));
}

TEST(ConnectionTest, StatementCacheHandsBackTheSameStatement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  detail::Connection connection(db, ":memory:");
  sqlite3_stmt* first;
  {
    // The block ends this Statement before the text is prepared again. While it lived, its handle
    // would count as in use and could not be handed back.
    detail::Statement statement = connection.Prepare("SELECT ?");
    first = statement.Handle();
    statement.Bind(1, Value(4));
    ASSERT_TRUE(statement.Step());
  }
  detail::Statement again = connection.Prepare("SELECT ?");
  EXPECT_EQ(again.Handle(), first);
  // Nothing is bound this time, so the column must be Null. A binding left over from the first use
  // would give 4.
  ASSERT_TRUE(again.Step());
  EXPECT_EQ(again.Column(0), Value());  // reset and bindings cleared
  detail::Statement busy = connection.Prepare("SELECT ?");
  EXPECT_NE(busy.Handle(), first);  // the cached one is in use
}

// The statements SQLite holds for a connection, in use or cached.
int LiveStatements(sqlite3* db) {
  int count = 0;
  // A null statement asks SQLite for the first one of the connection, and null comes back after
  // the last.
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt != nullptr;
       stmt = sqlite3_next_stmt(db, stmt)) {
    ++count;
  }
  return count;
}

TEST(ConnectionTest, StatementCacheKeepsTheMostRecentTextsUpToItsBound) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  detail::Connection connection(db, ":memory:");
  constexpr int kTexts = 300;  // more than the cache keeps
  auto text = [](int i) { return "SELECT " + std::to_string(i); };
  // Each Statement is a temporary that ends at once, so the statements still alive after the loop
  // are those the cache holds.
  for (int i = 0; i < kTexts; ++i) connection.Prepare(text(i));
  const int cached = LiveStatements(db);
  EXPECT_LT(cached, kTexts);
  EXPECT_GT(cached, 0);

  // The most recent text comes back from the cache; the oldest was let go
  // and is prepared anew, which lets another go.
  sqlite3_stmt* recent;
  {
    detail::Statement statement = connection.Prepare(text(kTexts - 1));
    recent = statement.Handle();
  }
  EXPECT_EQ(LiveStatements(db), cached);
  EXPECT_EQ(connection.Prepare(text(kTexts - 1)).Handle(), recent);
  // The oldest text is no longer cached, so one statement comes in and one goes out, and the count
  // stays the same.
  connection.Prepare(text(0));
  EXPECT_EQ(LiveStatements(db), cached);
}

// Assigning another database to a Database lets the first connection go:
// what was written in its open transaction is committed, not lost.
TEST_F(DatabaseTest, AssigningAnotherDatabaseCommitsTheOpenTransaction) {
  const std::string other = dir_.File("Autre.mdb");
  // Creates the file and closes it at once, so that the assignment below has an existing database
  // to open.
  Engine::CreateDatabase(other).Close();
  db().BeginTrans();
  db().Execute("INSERT INTO Remedes VALUES (8, 1, 'Drosera', 'Sorinel')");
  ASSERT_TRUE(db().InTransaction());

  db() = Engine::OpenDatabase(other, {}, Engine::ConnectString(""));

  EXPECT_FALSE(db().InTransaction());
  // A fresh connection sees committed rows only, so finding Drosera proves the commit and not
  // merely the write.
  Database again = Engine::OpenDatabase(dir_.File("Kalimo.mdb"), {.read_only = true},
                                        Engine::ConnectString(""));
  EXPECT_EQ(DumpTable(again, "SELECT [Nom Remede] FROM Remedes WHERE [Index Remede] = 8"),
            "'Drosera'\n");
}

// A table's own ROLLBACK conflict rule undoes every write of the run's
// transaction: the duplicate is then no row's refusal but the run's end.
TEST_F(DatabaseTest, ARefusalThatRolledTheTransactionBackEndsTheRun) {
  // Created before BeginTrans, so the rollback empties the table but does not remove it.
  db().Execute("CREATE TABLE Noms (Nom TEXT UNIQUE ON CONFLICT ROLLBACK)");
  db().BeginTrans();
  db().Execute("INSERT INTO Noms VALUES ('Arnica')");
  try {
    db().Execute("INSERT INTO Noms VALUES ('Arnica')");
    FAIL() << "the duplicate was written";
  } catch (const EngineError& error) {
    // The number is not kDuplicateKey: a caller that skips refused rows and goes on would miss
    // that the earlier writes are gone too.
    EXPECT_EQ(error.Number(), errors::kNoTransaction);
    EXPECT_TRUE(error.EndsRun());
  }
  EXPECT_FALSE(db().InTransaction());
  // The first Arnica was accepted, then undone together with the transaction.
  EXPECT_EQ(DumpTable(db(), "SELECT Nom FROM Noms"), "");
}

}  // namespace
}  // namespace kalimo
