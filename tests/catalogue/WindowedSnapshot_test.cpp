// A snapshot read in windows, each handed over in the order of its key.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ErrorNumber.h"
#include "TempDir.h"
#include "catalogue/Database.h"
#include "catalogue/Engine.h"

namespace kalimo {
namespace {

class WindowedSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<Database>(Engine::CreateDatabase(dir_.File("Kalimo.mdb")));
    // No declared types: the values stay as they were written (5.0 a double, 'x' a text).
    db_->Execute("CREATE TABLE t (a, b, c)");
  }

  // The rows of `sql` as handed over: "a/b/c" each, blank-separated.
  std::string Read(const std::string& sql, const WindowOrder& order) {
    Recordset rs = db_->OpenWindowedSnapshot(sql, order);
    std::string seen;
    for (; !rs.Eof(); rs.MoveNext()) {
      seen += rs.Field("a").ToString() + "/" + rs.Field("b").ToString() + "/" +
              rs.Field("C").ToString() + " ";
    }
    return seen;
  }

  testing::TempDir dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(WindowedSnapshotTest, EachWindowComesInKeyOrderAndRowsOfOneKeyInQueryOrder) {
  db_->Execute(
      "INSERT INTO t VALUES (2, 1, 1), (1, 2, 2), (2, 1, 3), "  // first window
      "(1, 1, 4), (0, 9, 5), (1, 1, 6), "                      // second window
      "(7, 0, 7)");                                            // third, alone
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c", WindowOrder{{"A", "b"}, 3}),
            "1/2/2 2/1/1 2/1/3 "
            "0/9/5 1/1/4 1/1/6 "
            "7/0/7 ");
  // The second key field decides among rows of equal first key.
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c", WindowOrder{{"a", "b"}, 7}),
            "0/9/5 1/1/4 1/1/6 1/2/2 2/1/1 2/1/3 7/0/7 ");
  // Without key fields, or one row a window, the query's order stays.
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c DESC", WindowOrder{{}, 4}),
            "7/0/7 1/1/6 0/9/5 1/1/4 2/1/3 1/2/2 2/1/1 ");
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c DESC", WindowOrder{{"a"}, 1}),
            "7/0/7 1/1/6 0/9/5 1/1/4 2/1/3 1/2/2 2/1/1 ");
  // A key of one field: the rows of equal key keep the query's order.
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c DESC", WindowOrder{{"a"}, 7}),
            "0/9/5 1/1/6 1/1/4 1/2/2 2/1/3 2/1/1 7/0/7 ");
  EXPECT_THROW(Read("SELECT * FROM t", WindowOrder{{"a", "b", "c"}}), std::invalid_argument);
}

TEST_F(WindowedSnapshotTest, AWindowEndsAtItsBytesWhateverItsRows) {
  db_->Execute("INSERT INTO t VALUES (2, '0123456789', 1), (1, '0123456789', 2), (0, '0123456789', 3)");
  const std::string text = "'0123456789'";
  auto row = [&](int a, int c) { return std::to_string(a) + "/" + text + "/" + std::to_string(c) + " "; };
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c", WindowOrder{{"a"}, 65536}), row(0, 3) + row(1, 2) + row(2, 1));
  // Two texts of ten bytes fill a window of twenty.
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c", WindowOrder{{"a"}, 65536, 20}),
            row(1, 2) + row(2, 1) + row(0, 3));
  // A row wider than the window still comes, alone.
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c", WindowOrder{{"a"}, 65536, 5}),
            row(2, 1) + row(1, 2) + row(0, 3));
}

TEST_F(WindowedSnapshotTest, AWholeNumberAndTheSameDoubleAreOneKey) {
  db_->Execute("INSERT INTO t VALUES (5.0, 0, 1), (4, 0, 2), (5, 0, 3), (4.5, 0, 4)");
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c", WindowOrder{{"a"}, 4}),
            "4/0/2 4.5/0/4 5/0/1 5/0/3 ");
}

TEST_F(WindowedSnapshotTest, AWindowWithAKeyThatIsNoNumberKeepsTheQueryOrder) {
  db_->Execute(
      "INSERT INTO t VALUES (3, 0, 1), ('x', 0, 2), (1, 0, 3), "
      "(3, 0, 4), (NULL, 0, 5), (2, 0, 6), "
      "(9, 0, 7), (8, 0, 8)");
  EXPECT_EQ(Read("SELECT * FROM t ORDER BY c", WindowOrder{{"a"}, 3}),
            "3/0/1 'x'/0/2 1/0/3 "
            "3/0/4 Null/0/5 2/0/6 "
            "8/0/8 9/0/7 ");
}

TEST_F(WindowedSnapshotTest, AFailedReadIsRaisedAfterTheRowsReadBeforeIt) {
  db_->Execute("INSERT INTO t VALUES (4, 0, 1), (3, 0, 2), (2, 0, 3), (1, 0, 4)");
  // abs() of the smallest 64-bit number fails when the third row is read.
  const std::string sql =
      "SELECT a, b, CASE WHEN c = 3 THEN abs(-9223372036854775807 - 1) ELSE c END AS c "
      "FROM t ORDER BY rowid";
  const int plain_error = testing::ErrorNumberOf([&] {
    Recordset plain = db_->OpenRecordset(sql, RecordsetType::kSnapshot);
    for (; !plain.Eof(); plain.MoveNext()) {
    }
  });
  ASSERT_NE(plain_error, 0);

  Recordset rs = db_->OpenWindowedSnapshot(sql, WindowOrder{{"a"}, 3});
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs.Field("a"), Value(3));
  rs.MoveNext();
  EXPECT_EQ(rs.Field("a"), Value(4));
  EXPECT_ENGINE_ERROR(rs.MoveNext(), plain_error);

  // A failure on the first row fails the opening, as a plain snapshot's does.
  const std::string first_fails =
      "SELECT a, abs(-9223372036854775807 - 1) AS c FROM t ORDER BY rowid";
  EXPECT_ENGINE_ERROR(db_->OpenRecordset(first_fails, RecordsetType::kSnapshot), plain_error);
  EXPECT_ENGINE_ERROR(db_->OpenWindowedSnapshot(first_fails, WindowOrder{{"a"}, 3}), plain_error);
}

TEST_F(WindowedSnapshotTest, MovesFieldsAndErrorsAreThoseOfASnapshot) {
  EXPECT_TRUE(db_->OpenWindowedSnapshot("SELECT * FROM t", WindowOrder{{"a"}, 2}).Eof());
  db_->Execute("INSERT INTO t VALUES (2, 'deux', NULL), (1, 'un', X'00')");
  // Exactly one full window, then nothing: Eof after the last row.
  Recordset rs = db_->OpenWindowedSnapshot("SELECT * FROM t", WindowOrder{{"a"}, 2});
  EXPECT_EQ(rs.FieldNames(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(rs.Field("b"), Value("un"));
  EXPECT_EQ(rs.Field("c"), Value(Bytes{0}));
  rs.MoveNext();
  EXPECT_EQ(rs.Field("b"), Value("deux"));
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
  EXPECT_ENGINE_ERROR(rs.MoveNext(), errors::kNoCurrentRecord);
  EXPECT_ENGINE_ERROR(rs.Field("a"), errors::kNoCurrentRecord);
  rs.MoveFirst();
  EXPECT_EQ(rs.Field("b"), Value("un"));
  EXPECT_ENGINE_ERROR(rs.Field("d"), errors::kItemNotFound);
  EXPECT_ENGINE_ERROR(rs.AddNew(), errors::kReadOnly);
  EXPECT_ENGINE_ERROR(rs.FindFirst("[a]=1"), errors::kNotSupported);

  EXPECT_ENGINE_ERROR(db_->OpenWindowedSnapshot("SELECT * FROM t", WindowOrder{{"d"}}),
                      errors::kItemNotFound);
  EXPECT_ENGINE_ERROR(db_->OpenWindowedSnapshot("SELECT * FROM absente", WindowOrder{{"a"}}),
                      errors::kTableNotFound);
}

}  // namespace
}  // namespace kalimo
