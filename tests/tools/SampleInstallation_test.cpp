/*
 * Checks a generated sample installation from the outside: its ini file, host program, catalogue
 * and release databases and the report on them. Most tests share one installation of scale 1,
 * built once for the suite and opened read-only through Open, so they can run in any order. The
 * expected table and field lists come from the layout functions, while the rows are counted
 * through the engine or by the sqlite3 shell. The password and scale tests build installations of
 * their own, because they need other options.
 */
#include "sample/SampleInstallation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "ErrorNumber.h"
#include "SampleInstallationFixture.h"
#include "TableDump.h"
#include "TestDatabases.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/Recordset.h"
#include "host/ExeVersion.h"
#include "host/IniFile.h"
#include "sample/SampleContent.h"

namespace kalimo::testing {
namespace {

namespace fs = std::filesystem;
namespace t = tables;
namespace f = fields;

// Opens the database, closes it again and gives back the error number of that attempt; the
// password test below relies on 0 meaning success. Close stands inside the lambda, so an error on
// closing is reported as well.
int OpenError(const std::string& path, const std::string& password) {
  return ErrorNumberOf(
      [&] { Engine::OpenDatabase(path, {}, Engine::ConnectString(password)).Close(); });
}

// Read-only, so that no test can change the installation the others share.
Database Open(const std::string& path, const std::string& password = "") {
  return Engine::OpenDatabase(path, {.read_only = true}, Engine::ConnectString(password));
}

// Counts by walking the rows to the end, so any SELECT will do, joins included, without being
// rewritten as a count(*).
std::int64_t CountWhere(Database& database, const std::string& sql) {
  Recordset rows = database.OpenRecordset(sql, RecordsetType::kSnapshot);
  std::int64_t n = 0;
  for (; !rows.Eof(); rows.MoveNext()) ++n;
  return n;
}

// Holds the one installation its tests share. It is built before the first test and destroyed
// after the last one, so a test must treat it as read-only and leave no changes for the next.
class SampleInstallationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sample_ = std::make_unique<SampleInstallation>(SampleInstallationOptions{1, ""}); }
  static void TearDownTestSuite() { sample_.reset(); }
  static std::unique_ptr<SampleInstallation> sample_;
};
std::unique_ptr<SampleInstallation> SampleInstallationTest::sample_;

TEST_F(SampleInstallationTest, IniPointsToTheWrittenFiles) {
  const std::string ini = sample_->IniPath();
  // Compares the path as spelled, while the checks below use fs::equivalent, which asks whether
  // two paths lead to the same existing file or directory and so accepts another spelling.
  EXPECT_EQ(fs::path(ini), sample_->Root() / "config" / "Kalimoware" / "Kalimo.ini");
  const std::string host = ReadIniValue(ini, "Files", "Kalimo Directory");
  const std::string database = ReadIniValue(ini, "Files", "DataBase");
  EXPECT_TRUE(fs::path(host).is_absolute()) << host;
  EXPECT_TRUE(fs::equivalent(host, sample_->Root() / "host"));
  EXPECT_TRUE(fs::equivalent(database, sample_->Root() / "host" / "Kalimo.mdb"));
  EXPECT_TRUE(fs::is_regular_file(sample_->Root() / "tool" / "KalimoUD.mdb"));
  // The host program is of version 3.x.
  const std::optional<std::int32_t> version = GetExeVersion((fs::path(host) / "Kalimo.exe").string());
  // An assertion rather than an expectation, since the next line dereferences the optional.
  ASSERT_TRUE(version.has_value());
  // The upper 16 bits hold the major number: version 3.5 would be 3<<16|5 = 196613, and shifting
  // that right by 16 gives 3.
  EXPECT_EQ(*version >> 16, 3);
}

TEST_F(SampleInstallationTest, DatabasesPassTheIntegrityCheck) {
  for (const std::string& path : {sample_->CataloguePath(), sample_->ReleasePath()}) {
    Database database = Open(path);
    // DumpTable puts text in single quotes and ends the row with a newline, hence 'ok' here and a
    // bare ok from the shell further down.
    EXPECT_EQ(DumpTable(database, "PRAGMA integrity_check"), "'ok'\n") << path;
    EXPECT_EQ(DumpTable(database, "PRAGMA foreign_key_check"), "") << path;
  }
}

// What the sqlite3 shell, run as a real process, prints for `sql` on `path`.
std::string ShellOutput(const std::string& path, const std::string& sql) {
  // The single quotes keep the shell from splitting the path and the SQL or expanding them, so
  // neither may contain a single quote. Double-quoted SQL names pass through unchanged.
  const std::string command = "/usr/bin/sqlite3 -readonly '" + path + "' '" + sql + "'";
  // pclose is the deleter, so the pipe is closed on every way out once popen has succeeded. Only
  // standard output is captured; a message on standard error does not get into the result.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // The text matches no expected output, so the caller's comparison fails and shows the cause.
  if (pipe == nullptr) return "popen failed";
  std::string output;
  // The size is no limit on a line: fgets hands over a longer one in pieces, which are appended in
  // turn.
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  return output;
}

// Any SQLite tool reads the files.
TEST_F(SampleInstallationTest, SqliteShellReadsBothDatabases) {
  if (!fs::exists("/usr/bin/sqlite3")) GTEST_SKIP() << "the sqlite3 shell is not installed";
  for (const std::string& path : {sample_->CataloguePath(), sample_->ReleasePath()}) {
    EXPECT_EQ(ShellOutput(path, "PRAGMA integrity_check;"), "ok\n") << path;
  }
}

// The report's counts, checked by another reader than the generator's.
TEST_F(SampleInstallationTest, ReportCountsTheRowsOfEveryTable) {
  if (!fs::exists("/usr/bin/sqlite3")) GTEST_SKIP() << "the sqlite3 shell is not installed";
  // Pairs each database file with the counts reported for it and the layout it must have: 33 for
  // the catalogue, 34 for the release.
  const struct {
    std::string path;
    const std::vector<sample::TableRowCount>& rows;
    layout::Layout layout;
  } databases[] = {
      {sample_->CataloguePath(), sample_->Report().catalogue_rows, layout::Layout::kCatalogue33},
      {sample_->ReleasePath(), sample_->Report().release_rows, layout::Layout::kRelease34},
  };
  for (const auto& database : databases) {
    std::vector<std::string> reported_tables;
    for (const sample::TableRowCount& count : database.rows) {
      reported_tables.push_back(count.table);
      // The name is quoted because some table names contain blanks, such as Groupe de remedes. The
      // shell ends its answer with a newline, so a reported count of 12 must match "12\n".
      EXPECT_EQ(ShellOutput(database.path, "SELECT count(*) FROM \"" + count.table + "\";"),
                std::to_string(count.rows) + "\n")
          << count.table;
    }
    // Comparing whole vectors also catches a table that is missing, reported twice or out of the
    // layout's order.
    EXPECT_EQ(reported_tables, layout::LayoutTables(database.layout));
  }
  // Zero rows on both sides would satisfy the loop above, so at least the first table must hold
  // some.
  EXPECT_GT(sample_->Report().release_rows.front().rows, 0);
}

TEST_F(SampleInstallationTest, CatalogueHasTheRelease33Layout) {
  Database catalogue = Open(sample_->CataloguePath());
  for (const std::string& table : layout::Release34AddedTables()) {
    EXPECT_EQ(ErrorNumberOf([&] { catalogue.TableDefs(table); }), errors::kItemNotFound) << table;
  }
  // These fields belong to tables that release 33 already has, so the item not found is the field
  // and not its table.
  for (const layout::TableField& added : layout::Release34AddedFields()) {
    EXPECT_EQ(ErrorNumberOf([&] { catalogue.TableDefs(added.table).Fields(added.field); }),
              errors::kItemNotFound)
        << added.table << "." << added.field;
  }
  // In this layout Systeme has a single column, a text, so the whole row dumps as one quoted
  // value.
  EXPECT_EQ(DumpTable(catalogue, "SELECT * FROM Systeme"), "'33'\n");
  // Root 2 is there, so the update carries the remedies of roots 2, 23 and 24.
  EXPECT_EQ(CountWhere(catalogue, "SELECT IndexRoot FROM Root WHERE IndexRoot=2;"), 1);
}

// Every table of the release holds rows, and the rows that exercise the
// sections stand in the right database.
TEST_F(SampleInstallationTest, ReleaseExercisesEveryTable) {
  Database release = Open(sample_->ReleasePath());
  Database catalogue = Open(sample_->CataloguePath());
  for (const std::string& table : layout::LayoutTables(layout::Layout::kRelease34)) {
    EXPECT_GT(CountRows(release, table), 0) << table;
  }
  // One query with the number of rows it must find in each database. Rows found only in the
  // release are there for an update to add; those on both sides let it meet data that already
  // exists.
  struct Case {
    const char* what;
    const char* sql;
    std::int64_t in_catalogue;
    std::int64_t in_release;
  };
  const Case cases[] = {
      {"laboratory with a quote", "SELECT * FROM Labos WHERE [Nom Labo]='Laboratoires d''Aubrac'", 1, 1},
      {"laboratory only in the release", "SELECT * FROM Labos WHERE [Nom Labo]='Herbier du Causse'", 0, 1},
      {"roots 23 and 24", "SELECT * FROM Root WHERE IndexRoot IN (23, 24)", 0, 2},
      {"remedies under roots 23 and 24",
       "SELECT * FROM Remedes INNER JOIN [Groupe de remedes] ON Remedes.[Index GroupeRem] = "
       "[Groupe de remedes].[Index GroupeRem] WHERE [Groupe de remedes].IndexRoot IN (23, 24) "
       "AND Remedes.[Index Remede] < 100",
       0, 4},
      {"withdrawn remedy 12", "SELECT * FROM Remedes WHERE [Index Remede]=12", 1, 0},
      {"withdrawn remedy 13", "SELECT * FROM Remedes WHERE [Index Remede]=13", 1, 1},
      {"withdrawn remedy 99", "SELECT * FROM Remedes WHERE [Index Remede]=99", 0, 0},
      {"new symptom group 4", "SELECT * FROM [Groupe de symptomes] WHERE [Index GroupeSymp]=4", 0, 1},
      {"new sub-group 5 of group 4", "SELECT * FROM [Sous-groupe de symptomes] WHERE [Index SousGroupeSymp]=5", 0, 1},
      {"new terrain group 3", "SELECT * FROM GroupeLocalisations WHERE [Index GroupeLoc]=3", 0, 1},
      {"acupuncture point (1, 1)", "SELECT * FROM PointsAcu WHERE [Index Remede]=1 AND IndexImageAcu=1", 1, 1},
      {"new acupuncture point (7, 3)", "SELECT * FROM PointsAcu WHERE [Index Remede]=7 AND IndexImageAcu=3", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountWhere(catalogue, c.sql), c.in_catalogue) << c.what;
    EXPECT_EQ(CountWhere(release, c.sql), c.in_release) << c.what;
  }
  // The three withdrawn remedies cover different situations: 12 is only in the catalogue, 13 is in
  // both databases and 99 in neither, as the cases above check.
  EXPECT_EQ(DumpTable(release, "SELECT [Index Remede] FROM RemedesSupprimer WHERE [Index Remede] < 100 "
                               "ORDER BY [Index Remede]"),
            "12\n13\n99\n");

  // The same link stands in both databases with another coefficient, 2 against 3, so the two
  // differ in the content of a shared row and not only in which rows exist.
  const char* link = "SELECT Coef FROM [Liens Remede-Symptome] WHERE [Index Remede]=1 AND [Index Symptome]=1";
  EXPECT_EQ(DumpTable(catalogue, link), "2\n");
  EXPECT_EQ(DumpTable(release, link), "3\n");

  // Profile 4 mixes empty texts with Nulls in one row; the dump writes them differently, so a
  // mix-up of the two would show.
  EXPECT_EQ(DumpTable(release, "SELECT NomProfil, Sexe, Detail, Commentaire FROM ProfilNutri WHERE [Index]=4"),
            "'' | Null | Null | ''\n");
  // The argument is the scale of the shared installation and must change with it. The next check
  // ties the same number to the highest remedy index actually stored.
  EXPECT_EQ(DumpTable(release, "SELECT LastRemede, LastUpdate FROM Systeme"),
            std::to_string(sample::LastRemede(1)) + " | 34\n");
  EXPECT_EQ(DumpTable(release, "SELECT Max([Index Remede]) AS m FROM Remedes"),
            std::to_string(sample::LastRemede(1)) + "\n");
}

TEST_F(SampleInstallationTest, PhotosAreDistinctBitmaps) {
  Database release = Open(sample_->ReleasePath());
  Recordset photos = release.OpenRecordset("SELECT * FROM PHOTOS", RecordsetType::kSnapshot);
  // A set keeps equal pictures once, so its size matches the row count at the end only if no two
  // photos have the same bytes.
  std::set<Bytes> pictures;
  for (; !photos.Eof(); photos.MoveNext()) {
    const Bytes picture = photos.Field(f::kPicture).AsBytes();
    // 54 bytes are the two BMP headers, 14 and 40. Stopping here on a shorter value keeps the
    // indexing below within range.
    ASSERT_GE(picture.size(), 54u);
    EXPECT_EQ(picture[0], 'B');
    EXPECT_EQ(picture[1], 'M');
    EXPECT_EQ(photos.Field(f::kExtension), Value("bmp"));
    pictures.insert(picture);
  }
  EXPECT_EQ(static_cast<std::int64_t>(pictures.size()), CountRows(release, t::kPhotos));
}

TEST(SampleInstallationPasswordTest, PasswordProtectsBothDatabases) {
  SampleInstallation sample({.scale = 0, .password = "Mot-de-passe 1"});
  for (const std::string& path : {sample.CataloguePath(), sample.ReleasePath()}) {
    EXPECT_EQ(OpenError(path, "Mot-de-passe 1"), 0) << path;
    // Differs from the right password only in the case of its first letter, so the comparison has
    // to be case-sensitive.
    EXPECT_EQ(OpenError(path, "mot-de-passe 1"), errors::kWrongPassword) << path;
    EXPECT_EQ(OpenError(path, ""), errors::kWrongPassword) << path;
  }
  // An installation made with the default options opens whatever password is offered.
  SampleInstallation open_sample;
  EXPECT_EQ(OpenError(open_sample.CataloguePath(), "anything"), 0);
}

// The same scale gives the same data, so benchmarks compare like with like.
TEST(SampleInstallationScaleTest, GenerationIsDeterministicAndScales) {
  SampleInstallation first({.scale = 1});
  SampleInstallation second({.scale = 1});
  SampleInstallation bigger({.scale = 2});
  Database a = Open(first.ReleasePath());
  Database b = Open(second.ReleasePath());
  // The two sort columns are the table's key, so the order is fully determined and equal data
  // gives equal dumps.
  const std::string links =
      "SELECT * FROM [Liens Remede-Symptome] ORDER BY [Index Remede], [Index Symptome]";
  EXPECT_EQ(DumpTable(a, links), DumpTable(b, links));
  Database c = Open(bigger.ReleasePath());
  // Differences leave out the rows that do not depend on the scale: going from 1 to 2 adds 1000
  // symptoms and 10000 links, ten links per added symptom on average.
  EXPECT_EQ(CountRows(c, t::kSymptomes) - CountRows(a, t::kSymptomes), 1000);
  EXPECT_EQ(CountRows(c, t::kLiensRemedeSymptome) - CountRows(a, t::kLiensRemedeSymptome), 10000);
}

}  // namespace
}  // namespace kalimo::testing
