/*
 * Runs the schema upgrade on real catalogue files and checks the schema, the rows and what the
 * user is shown. The fixture builds a small release-33 catalogue, lets each test bend it with
 * extra SQL, runs the stage and reads the file back through plain SQLite or through the engine.
 * The cases cover a normal run, repeated runs, odd starting tables, failures part way, disk faults
 * and catalogues that cannot be opened. Two kinds of failure differ: a missing table or a clashing
 * index keeps the changes made before it, while a disk fault leaves the catalogue as it was.
 */
#include "schema/SchemaUpgrade.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FailingVfs.h"
#include "SampleInstallationFixture.h"
#include "TableLayout.h"
#include "TempDir.h"
#include "TestDatabases.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "sample/ReferenceLayout.h"
#include "RecordingUi.h"

namespace kalimo {
namespace {

using testing::TempDir;

// The grouping tables and Systeme of a release-33 catalogue, as another
// program would have written them: no IndexParent, no ProfilNutri, no
// release fields in Systeme. Small, so that each case shows its one change.
constexpr const char* kRelease33 = R"sql(
CREATE TABLE Root (IndexRoot INTEGER NOT NULL, NomRoot VARCHAR(50), Type SMALLINT);
CREATE UNIQUE INDEX Root_PrimaryKey ON Root (IndexRoot);
INSERT INTO Root VALUES (1, 'Remedes', 1), (2, 'Symptomes', 2);
CREATE TABLE "Groupe de remedes" ("Index GroupeRem" INTEGER NOT NULL, "Nom GroupeRem" VARCHAR(50),
  IndexRoot INTEGER);
CREATE UNIQUE INDEX GroupeRem_PrimaryKey ON "Groupe de remedes" ("Index GroupeRem");
INSERT INTO "Groupe de remedes" VALUES (38, 'PLANTES', 1), (39, 'MINERAUX', 1);
CREATE TABLE "Sous-groupe de symptomes" ("Index SousGroupeSymp" INTEGER NOT NULL,
  "Index GroupeSymp" INTEGER, "Nom SousGroupeSymp" VARCHAR(100));
CREATE UNIQUE INDEX SousGroupeSymp_PrimaryKey ON "Sous-groupe de symptomes" ("Index SousGroupeSymp");
INSERT INTO "Sous-groupe de symptomes" VALUES (1, 1, 'Tete');
CREATE TABLE GroupeLocalisations ("Index GroupeLoc" INTEGER NOT NULL, "Nom GroupeLoc" VARCHAR(50),
  IndexRoot INTEGER);
CREATE UNIQUE INDEX GroupeLoc_PrimaryKey ON GroupeLocalisations ("Index GroupeLoc");
INSERT INTO GroupeLocalisations VALUES (1, 'Digestif', 3);
CREATE TABLE Systeme (Version SMALLINT);
INSERT INTO Systeme VALUES (33);
)sql";

// Works on a connection of its own, closed before returning, so the engine opens the file
// afterwards with no other user. sqlite3_exec stops at the first statement that fails, and the
// exception then ends the test with SQLite's text.
void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // The message belongs to SQLite and is freed on the next line, so its text is copied first; it
  // stays null when nothing failed.
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + text);
}

// One line per row: the query's columns joined by '|', NULL for Null.
std::string QueryRows(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  std::string out;
  // The lambda captures nothing, so it converts to the C callback that sqlite3_exec takes; the
  // output string reaches it through the context pointer. A row (40, 'FLEURS', 1, 38) becomes
  // "40|FLEURS|1|38" and a line break.
  auto row = [](void* context, int columns, char** values, char**) {
    auto& text = *static_cast<std::string*>(context);
    for (int i = 0; i < columns; ++i) {
      if (i > 0) text += '|';
      text += values[i] ? values[i] : "NULL";
    }
    text += '\n';
    // Any other value would make sqlite3_exec stop and report an abort.
    return 0;
  };
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), row, &out, &message);
  std::string error = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + error);
  return out;
}

// A table's layout as the engine reads it back.
std::string Layout(const std::string& path, const std::string& table_name) {
  // Opened read-only, so that looking at the layout cannot alter the catalogue under test.
  Database db = Engine::OpenDatabase(path, {.read_only = true}, Engine::ConnectString(""));
  return testing::DumpLayout(db.TableDefs(table_name));
}

// Everything a run could change: the schema text of every object and the rows
// of the tables the stage writes.
std::string Snapshot(const std::string& path) {
  // Ordering by rowid makes the order in which objects were created part of the comparison.
  std::string out = QueryRows(path, "SELECT type, name, sql FROM sqlite_master ORDER BY rowid");
  // Both tables must exist, or QueryRows throws; a test that drops one of them cannot take a
  // snapshot.
  for (const char* table : {"Groupe de remedes", "Systeme"}) {
    out += QueryRows(path, "SELECT * FROM \"" + std::string(table) + "\"");
  }
  return out;
}

class SchemaUpgradeTest : public ::testing::Test {
 protected:
  // A catalogue of release 33, changed by `setup_sql`.
  void MakeCatalogue(const std::string& setup_sql = "", const std::string& password = "") {
    // The engine creates the file and closes it before SQLite opens it a second time. The password
    // is given to the engine alone: RunSql passes none, even for a catalogue that has one.
    Engine::CreateDatabase(catalogue_, password).Close();
    // The release-33 tables come first, so setup_sql can drop, alter or fill them.
    RunSql(catalogue_, std::string(kRelease33) + setup_sql);
  }

  // Passes ini_ as the place the path came from; no test writes a file there, and its name matters
  // where a message quotes it.
  bool Run(const std::string& password = "") {
    return RunSchemaUpgrade(ui_, catalogue_, password, ini_);
  }

  // Declared first because catalogue_ and ini_ are built from it, and members are initialised in
  // the order of their declaration.
  TempDir dir_;
  std::string catalogue_ = dir_.File("Kalimo.mdb");
  std::string ini_ = dir_.File("Kalimo.ini");
  RecordingUi ui_;
};

// Compares the upgraded sample with a catalogue made directly in the release-34 layout, then
// checks literal text as well, so that a mistake shared by both sides would still show.
TEST(SchemaUpgradeSampleTest, Release33SampleGetsAllSevenChangesInTheReferenceLayout) {
  testing::SampleInstallation sample;
  TempDir dir;
  const std::string reference = dir.File("reference34.mdb");
  testing::MakeCatalogue(reference, layout::Layout::kCatalogue34).Close();
  RecordingUi ui;

  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), ""));

  EXPECT_EQ(ui.Transcript(), std::vector<std::string>{});
  const std::string catalogue = sample.CataloguePath();
  for (const char* table : {tables::kGroupeDeRemedes, tables::kSousGroupeDeSymptomes,
                            tables::kGroupeLocalisations, tables::kProfilNutri, tables::kSysteme}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Layout(catalogue, table), Layout(reference, table));
  }
  // What the reference must say, in the engine's own terms.
  for (auto [table, index] :
       {std::pair{tables::kGroupeDeRemedes, indexes::kIndexGrIndexParent},
        std::pair{tables::kSousGroupeDeSymptomes, indexes::kIndexSgsIndexParent},
        std::pair{tables::kGroupeLocalisations, indexes::kIndexGlIndexParent}}) {
    SCOPED_TRACE(table);
    const std::string text = Layout(catalogue, table);
    EXPECT_NE(text.find("\nIndexParent Long default 0\n"), std::string::npos) << text;
    // The line breaks on both sides make the match cover a whole line, so a longer index name or a
    // second indexed field would not pass.
    EXPECT_NE(text.find("\nindex " + std::string(index) + " (IndexParent)\n"), std::string::npos)
        << text;
  }
  EXPECT_EQ(Layout(catalogue, tables::kProfilNutri),
            "Index Integer\n"
            "NomProfil Text(64) zero-length\n"
            "AgeMin100 Integer\n"
            "AgeMax100 Integer\n"
            "Sexe Integer\n"
            "Detail Memo zero-length\n"
            "Commentaire Memo zero-length\n");
  EXPECT_EQ(QueryRows(catalogue, "SELECT LastRemede FROM Systeme"), "2508\n");
  // Row 40 is the fixed row the stage adds: FLEURS under root 1, with group 38 as its parent.
  EXPECT_EQ(QueryRows(catalogue,
                      "SELECT \"Nom GroupeRem\", IndexRoot, IndexParent FROM \"Groupe de remedes\""
                      " WHERE \"Index GroupeRem\" = 40"),
            "FLEURS|1|38\n");
  // The objects the stage creates, in the order it creates them.
  EXPECT_EQ(
      QueryRows(catalogue,
                "SELECT name FROM sqlite_master WHERE name IN ('IndexGR_IndexParent',"
                " 'IndexSGS_IndexParent', 'IndexGL_IndexParent', 'ProfilNutri') ORDER BY rowid"),
      "IndexGR_IndexParent\nIndexSGS_IndexParent\nIndexGL_IndexParent\nProfilNutri\n");
}

TEST_F(SchemaUpgradeTest, SecondRunChangesNothingAndShowsNothing) {
  MakeCatalogue();
  ASSERT_TRUE(Run());
  // The data update moves LastRemede on; the second run must not set it back.
  RunSql(catalogue_, "UPDATE Systeme SET LastRemede = 2600, LastUpdate = 34;");
  const std::string before = Snapshot(catalogue_);

  ASSERT_TRUE(Run());

  // The same ui_ serves both runs, so an empty transcript covers the first as well.
  EXPECT_EQ(ui_.Transcript(), std::vector<std::string>{});
  EXPECT_EQ(Snapshot(catalogue_), before);
}

TEST_F(SchemaUpgradeTest, RefusedFixedRowIsDroppedSilentlyAndTheStageGoesOn) {
  // Rows of the group table must name an existing root; root 1 is gone, so
  // the catalogue refuses the fixed row.
  MakeCatalogue(R"sql(
    DELETE FROM Root WHERE IndexRoot = 1;
    DROP TABLE "Groupe de remedes";
    CREATE TABLE "Groupe de remedes" ("Index GroupeRem" INTEGER NOT NULL, "Nom GroupeRem" VARCHAR(50),
      IndexRoot INTEGER REFERENCES Root (IndexRoot));
  )sql");

  // The stage succeeds although one of its steps was refused; the checks below show that the later
  // steps still ran.
  ASSERT_TRUE(Run());

  EXPECT_EQ(ui_.Transcript(), std::vector<std::string>{});
  // Dropping the table also removed rows 38 and 39, so zero means that row 40 was refused and
  // nothing else was put in.
  EXPECT_EQ(QueryRows(catalogue_, "SELECT COUNT(*) FROM \"Groupe de remedes\""), "0\n");
  EXPECT_NE(Layout(catalogue_, "ProfilNutri"), "");
  EXPECT_EQ(QueryRows(catalogue_, "SELECT LastRemede FROM Systeme"), "2508\n");
}

// The table is rebuilt without its unique index, so the database itself would accept a second row
// 40. Running the stage twice shows that it looks for the row first, and that an existing row 40
// keeps its own name.
TEST_F(SchemaUpgradeTest, GroupTableWithoutKeyNeverGetsASecondRow40) {
  struct Case {
    const char* name;
    const char* rows;
    const char* expected;
  };
  const Case cases[] = {
      {"row 40 missing", "", "38|PLANTES\n40|FLEURS\n"},
      {"row 40 of its own", "INSERT INTO \"Groupe de remedes\" VALUES (40, 'AUTRES', 1);",
       "38|PLANTES\n40|AUTRES\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new folder, since the fixture's path would still hold the catalogue of the
    // case before.
    TempDir dir;
    catalogue_ = dir.File("Kalimo.mdb");
    MakeCatalogue(std::string(R"sql(
      DROP TABLE "Groupe de remedes";
      CREATE TABLE "Groupe de remedes" ("Index GroupeRem" INTEGER, "Nom GroupeRem" VARCHAR(50),
        IndexRoot INTEGER);
      INSERT INTO "Groupe de remedes" VALUES (38, 'PLANTES', 1);
    )sql") + c.rows);

    ASSERT_TRUE(Run());
    ASSERT_TRUE(Run());

    EXPECT_EQ(
        QueryRows(
            catalogue_,
            "SELECT \"Index GroupeRem\", \"Nom GroupeRem\" FROM \"Groupe de remedes\" ORDER BY 1"),
        c.expected);
  }
  EXPECT_EQ(ui_.Transcript(), std::vector<std::string>{});
}

// The release fields are added to the table, but the value 2508 has no row to go into and none is
// made for it.
TEST_F(SchemaUpgradeTest, EmptySystemeGetsBothFieldsAndNoRow) {
  MakeCatalogue("DELETE FROM Systeme;");

  ASSERT_TRUE(Run());

  EXPECT_EQ(ui_.Transcript(), std::vector<std::string>{});
  EXPECT_EQ(Layout(catalogue_, "Systeme"),
            "Version Integer\n"
            "LastRemede Long default 0\n"
            "LastUpdate Long default 0\n");
  EXPECT_EQ(QueryRows(catalogue_, "SELECT COUNT(*) FROM Systeme"), "0\n");
}

// Unlike an empty Systeme, a missing one is created together with its row: LastRemede starts at
// 2508 and LastUpdate at 0. Version does not come back, as the layout below shows.
TEST_F(SchemaUpgradeTest, MissingSystemeIsCreatedWithOneRow) {
  MakeCatalogue("DROP TABLE Systeme;");

  ASSERT_TRUE(Run());

  EXPECT_EQ(ui_.Transcript(), std::vector<std::string>{});
  EXPECT_EQ(Layout(catalogue_, "Systeme"),
            "LastRemede Long default 0\n"
            "LastUpdate Long default 0\n");
  EXPECT_EQ(QueryRows(catalogue_, "SELECT LastRemede, LastUpdate FROM Systeme"), "2508|0\n");
}

// The stage handles remedy groups, then symptom subgroups, then locations, ProfilNutri and
// Systeme. Stopping at the second step therefore leaves the first one done and the rest untouched.
TEST_F(SchemaUpgradeTest, MissingSubgroupTableFailsAfterTheRemedyGroupsChanged) {
  MakeCatalogue("DROP TABLE \"Sous-groupe de symptomes\";");

  EXPECT_FALSE(Run());

  // The transcript is compared whole, so this failure must give one message and no beep, unlike a
  // catalogue that cannot be opened.
  EXPECT_EQ(
      ui_.Transcript(),
      std::vector<std::string>{"message [*] " + EngineError(errors::kObjectNotSet).Description()});
  EXPECT_EQ(
      QueryRows(catalogue_, "SELECT * FROM \"Groupe de remedes\" WHERE \"Index GroupeRem\" = 40"),
      "40|FLEURS|1|38\n");
  EXPECT_EQ(QueryRows(catalogue_,
                      "SELECT name FROM sqlite_master WHERE name IN ('IndexGR_IndexParent',"
                      " 'IndexGL_IndexParent', 'ProfilNutri') ORDER BY rowid"),
            "IndexGR_IndexParent\n");
  // Selecting every column and getting 33 alone shows that Systeme has not received its two
  // release fields either.
  EXPECT_EQ(QueryRows(catalogue_, "SELECT * FROM Systeme"), "33\n");
}

// SQLite index names are unique in the whole database, so the name is taken even though the
// existing index covers a different field.
TEST_F(SchemaUpgradeTest, IndexThatCannotBeMadeFailsWithItsDescription) {
  // An index of that name already stands on another field.
  MakeCatalogue("CREATE INDEX IndexGL_IndexParent ON GroupeLocalisations (\"Nom GroupeLoc\");");

  EXPECT_FALSE(Run());

  const std::string expected = "message [*] " + EngineError(errors::kIndexExists).Description();
  EXPECT_EQ(ui_.Transcript(), std::vector<std::string>{expected});
  // ProfilNutri is created after the three indexes, so its absence shows that the stage stopped at
  // the clash.
  EXPECT_EQ(QueryRows(catalogue_, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ProfilNutri'"),
            "0\n");
  // The field and its index are one change: the field does not stay alone.
  EXPECT_EQ(QueryRows(catalogue_, "SELECT COUNT(*) FROM pragma_table_info('GroupeLocalisations') "
                                  "WHERE name = 'IndexParent'"),
            "0\n");
}

// An older run that stopped between the field and its index (a full disk)
// left the field alone: the next run adds the missing index.
TEST_F(SchemaUpgradeTest, AParentFieldWithoutItsIndexGetsItsIndex) {
  MakeCatalogue(
      "ALTER TABLE \"Sous-groupe de symptomes\" ADD COLUMN IndexParent INTEGER DEFAULT 0;");

  EXPECT_TRUE(Run());

  EXPECT_TRUE(ui_.Transcript().empty());
  // Reads the fields the index covers, so an index of the right name on a wrong field would fail
  // here.
  EXPECT_EQ(QueryRows(catalogue_, "SELECT name FROM pragma_index_info('IndexSGS_IndexParent')"),
            "IndexParent\n");
  const std::string upgraded = Snapshot(catalogue_);
  EXPECT_TRUE(Run());
  EXPECT_EQ(Snapshot(catalogue_), upgraded);
}

// A disk that fails at any write or sync of the stage ends it with the disk's
// own message, even inside the steps that pass over their failures, and
// leaves nothing of it: a later run makes the whole stage as one run does.
TEST_F(SchemaUpgradeTest, AFailingDiskEndsTheStageAndLeavesNothingOfIt) {
  MakeCatalogue();
  const std::string before = Snapshot(catalogue_);
  testing::FailingVfs vfs;
  // A first run without a fault counts the writes and syncs of a whole stage, which sets how many
  // positions the loops below try, and gives the upgraded state to compare with.
  ASSERT_TRUE(Run());
  const int writes = vfs.Calls(testing::FaultCall::kWrite);
  const int syncs = vfs.Calls(testing::FaultCall::kSync);
  const std::string upgraded = Snapshot(catalogue_);

  struct Kind {
    testing::FaultCall call;
    int calls;
    int code;
    bool sticky;
    int number;
  };
  // Each row gives the call to fail, how many positions to try, the SQLite code returned and the
  // error number the user must see. The full disk is the one sticky fault.
  const Kind kinds[] = {
      {testing::FaultCall::kWrite, writes, SQLITE_IOERR, false, errors::kDiskError},
      {testing::FaultCall::kWrite, writes, SQLITE_FULL, true, errors::kDiskFull},
      {testing::FaultCall::kSync, syncs, SQLITE_IOERR, false, errors::kDiskError},
  };
  for (const Kind& kind : kinds) {
    // Counts from 1 up to the number measured, so with 12 writes the stage is run 12 times, each
    // on a new catalogue with the fault one write later.
    for (int nth = 1; nth <= kind.calls; ++nth) {
      SCOPED_TRACE((kind.call == testing::FaultCall::kWrite ? "write " : "sync ") +
                   std::to_string(nth) + " error " + std::to_string(kind.number));
      TempDir dir;
      catalogue_ = dir.File("Kalimo.mdb");
      // Disarmed while the catalogue is made and armed just before the stage, so that the fault
      // counts from the stage's own calls and not from the setup.
      vfs.Disarm();
      MakeCatalogue();
      RecordingUi ui;
      vfs.Arm(testing::Fault{.call = kind.call, .nth = nth, .code = kind.code, .sticky = kind.sticky});
      EXPECT_FALSE(RunSchemaUpgrade(ui, catalogue_, ""));
      vfs.Disarm();
      // Proves that the fault was really met; otherwise the refusal above could have another
      // cause.
      ASSERT_GT(vfs.Failures(), 0);
      // Looks at the message lines alone and expects exactly one, so a fault is neither passed
      // over nor reported twice.
      EXPECT_EQ(ui.Lines({"message"}),
                std::vector<std::string>{"message [*] " + DescribeError(kind.number)});
      // The snapshot holds no path, so one taken from the first catalogue can be compared with
      // this new file.
      EXPECT_EQ(Snapshot(catalogue_), before);

      RecordingUi again;
      ASSERT_TRUE(RunSchemaUpgrade(again, catalogue_, ""));
      EXPECT_EQ(again.Transcript(), std::vector<std::string>{});
      EXPECT_EQ(Snapshot(catalogue_), upgraded);
    }
  }
}

// A ProfilNutri of another shape counts as present: its name decides, and neither its fields nor
// its row are changed.
TEST_F(SchemaUpgradeTest, ExistingProfilNutriIsLeftAlone) {
  MakeCatalogue(
      "CREATE TABLE ProfilNutri (Code INTEGER, Libelle VARCHAR(20));"
      "INSERT INTO ProfilNutri VALUES (1, 'Sportif');");

  ASSERT_TRUE(Run());

  EXPECT_EQ(Layout(catalogue_, "ProfilNutri"), "Code Long\nLibelle Text(20) zero-length\n");
  EXPECT_EQ(QueryRows(catalogue_, "SELECT * FROM ProfilNutri"), "1|Sportif\n");
}

TEST_F(SchemaUpgradeTest, WrongPasswordBeepsAndShowsTheOpenFailure) {
  MakeCatalogue("", "le-bon");
  const std::string before = Snapshot(catalogue_);

  EXPECT_FALSE(Run("un-autre"));

  // The transcript writes a line break inside a message as a backslash and an n, hence the doubled
  // backslash here.
  EXPECT_EQ(
      ui_.Transcript(),
      (std::vector<std::string>{
          "beep", "message [*] Impossible d'ouvrir la base de données Kalimo\\nErreur No  3031   " +
                      EngineError(errors::kWrongPassword).Description()}));
  EXPECT_EQ(Snapshot(catalogue_), before);
}

// The fixed text, then the line naming what was sought and where its path
// came from: the Kalimo.ini the main form read, or none (the trial's copy).
TEST_F(SchemaUpgradeTest, MissingCatalogueBeepsAndNamesThePathSought) {
  const std::string fixed = "message [*] Le fichier de base de donnée Kalimo.mdb est introuvable\\n";
  const std::string absent = dir_.File("absent.mdb");
  const std::string folder = dir_.path().string();
  struct Case {
    const char* name;
    std::string catalogue;
    std::string ini;
    std::string line;
  };
  // An empty catalogue path points to the missing key, while a path that leads to nothing or to a
  // folder is quoted with its reason. With an empty ini, as in the last case, the key is not
  // mentioned.
  const Case cases[] = {
      {"no path in Kalimo.ini", "", ini_,
       "La clé « DataBase » de la section [Files] de " + ini_ + " est absente ou vide."},
      {"no file there", absent, ini_,
       "Chemin cherché : " + absent + " (clé « DataBase » de " + ini_ +
           ") : fichier ou dossier introuvable."},
      {"a folder there", folder, ini_,
       "Chemin cherché : " + folder + " (clé « DataBase » de " + ini_ +
           ") : c'est un dossier, pas un fichier."},
      {"a copy that is gone", absent, "",
       "Chemin cherché : " + absent + " : fichier ou dossier introuvable."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case, since the transcript is compared whole and would otherwise
    // still hold the lines of earlier cases.
    RecordingUi ui;
    EXPECT_FALSE(RunSchemaUpgrade(ui, c.catalogue, "", c.ini));
    EXPECT_EQ(ui.Transcript(), (std::vector<std::string>{"beep", fixed + c.line}));
  }
}

}  // namespace
}  // namespace kalimo
