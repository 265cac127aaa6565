#include "catalogue/CommitGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "CatalogueFixture.h"
#include "ErrorNumber.h"
#include "TempDir.h"
#include "catalogue/Engine.h"

namespace kalimo {
namespace {

using testing::DumpTable;

class CommitGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("Kalimo.mdb");
    db_ = std::make_unique<Database>(Engine::CreateDatabase(path_));
    db_->Execute("CREATE TABLE t (a INTEGER UNIQUE)");
  }
  // What another connection sees: only committed rows.
  std::string Committed() {
    Database other = Engine::OpenDatabase(path_, {.read_only = true}, "");
    return DumpTable(other, "SELECT a FROM t ORDER BY a");
  }
  Database& db() { return *db_; }

  testing::TempDir dir_;
  std::string path_;
  std::unique_ptr<Database> db_;
};

// A full disk makes SQLite roll the whole transaction back. The writes
// after it go on in their own transactions; the commit then reports the disk
// full that lost the earlier rows, never "no transaction begun" (3034).
TEST_F(CommitGuardTest, CommitAfterADiskFullReportsTheDiskFull) {
  db().Execute("CREATE TABLE big (b BLOB)");
  // The database may not grow beyond a few pages: the next new page is a full disk.
  const std::string pages = DumpTable(db(), "PRAGMA page_count");
  DumpTable(db(), "PRAGMA max_page_count = " + pages.substr(0, pages.find('\n')));
  CommitGuard transaction(db());
  db().Execute("INSERT INTO t VALUES (1)");
  const std::vector<Value> page = {Value(Bytes(8192, 7))};
  EXPECT_ENGINE_ERROR(db().Execute("INSERT INTO big VALUES (?)", page), errors::kDiskFull);
  EXPECT_FALSE(db().InTransaction());
  EXPECT_ENGINE_ERROR(transaction.Commit(), errors::kDiskFull);
  EXPECT_EQ(Committed(), "");
  // Reported once: a later transaction commits as usual.
  CommitGuard next(db());
  db().Execute("INSERT INTO t VALUES (2)");
  EXPECT_NO_THROW(next.Commit());
  EXPECT_EQ(Committed(), "2\n");
}

TEST_F(CommitGuardTest, GuardCommitsWhenAnErrorLeavesTheScope) {
  try {
    CommitGuard transaction(db());
    db().Execute("INSERT INTO t VALUES (1)");
    EXPECT_EQ(Committed(), "");
    db().Execute("INSERT INTO t VALUES (1)");  // refused: leaves the scope
  } catch (const EngineError& e) {
    EXPECT_EQ(e.Number(), errors::kDuplicateKey);
  }
  EXPECT_FALSE(db().InTransaction());
  EXPECT_EQ(Committed(), "1\n");
}

TEST_F(CommitGuardTest, CheckpointCommitsAndGoesOn) {
  CommitGuard transaction(db());
  db().Execute("INSERT INTO t VALUES (1)");
  transaction.Checkpoint();
  EXPECT_EQ(Committed(), "1\n");
  EXPECT_TRUE(db().InTransaction());
  db().Execute("INSERT INTO t VALUES (2)");
  EXPECT_EQ(Committed(), "1\n");
  transaction.Commit();
  EXPECT_EQ(Committed(), "1\n2\n");
  EXPECT_FALSE(db().InTransaction());
}

TEST_F(CommitGuardTest, RollbackAndNesting) {
  EXPECT_ENGINE_ERROR(db().CommitTrans(), errors::kNoTransaction);
  EXPECT_ENGINE_ERROR(db().Rollback(), errors::kNoTransaction);
  db().BeginTrans();
  db().Execute("INSERT INTO t VALUES (1)");
  db().BeginTrans();
  db().Execute("INSERT INTO t VALUES (2)");
  db().Rollback();  // the inner level only
  db().BeginTrans();
  db().Execute("INSERT INTO t VALUES (3)");
  db().CommitTrans();
  EXPECT_EQ(Committed(), "");
  db().CommitTrans();
  EXPECT_EQ(Committed(), "1\n3\n");
  db().BeginTrans();
  db().Execute("INSERT INTO t VALUES (4)");
  db().Rollback();
  EXPECT_EQ(Committed(), "1\n3\n");
}

TEST_F(CommitGuardTest, ClosingTheDatabaseKeepsWhatWasWritten) {
  db().BeginTrans();
  db().Execute("INSERT INTO t VALUES (9)");
  db().Close();
  EXPECT_EQ(Committed(), "9\n");
}

TEST_F(CommitGuardTest, GuardOutlivingItsDatabaseDoesNotThrow) {
  {
    CommitGuard transaction(db());
    db().Execute("INSERT INTO t VALUES (5)");
    db().Close();
  }
  EXPECT_EQ(Committed(), "5\n");
}

}  // namespace
}  // namespace kalimo
