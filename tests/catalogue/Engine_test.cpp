/*
 * Checks how Engine creates and opens database files, each test working in its own temporary
 * directory. MakeDatabaseWithRow writes a file and closes it, and OpenShared opens it anew, so the
 * tests see what is really on disk. They cover files that cannot be opened, passwords and their
 * stored hashes, read-only and untrusted access, and recovery after a killed process. Where a test
 * needs a state that Engine does not produce, such as a foreign hash or a lock held by another
 * program, it uses SQLite directly.
 */
#include "catalogue/Engine.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sodium.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ErrorNumber.h"
#include "ShortBusyTimeout.h"
#include "TempDir.h"

namespace kalimo {
namespace {

using testing::TempDir;
using testing::WriteTextFile;

Database OpenShared(const std::string& path, const std::string& password = "") {
  return Engine::OpenDatabase(path, {}, Engine::ConnectString(password));
}

// Returns the path only. The Database is closed on return, so callers start with no connection
// open on the file.
std::string MakeDatabaseWithRow(const TempDir& dir, const std::string& name, const std::string& password = "") {
  std::string path = dir.File(name);
  Database db = Engine::CreateDatabase(path, password);
  db.Execute("CREATE TABLE Labos ([Nom Labo] VARCHAR(50) COLLATE NOCASE, [Adresse Labo] TEXT)");
  db.Execute("INSERT INTO Labos VALUES ('Sorinel', 'Lyon')");
  return path;
}

TEST(EngineTest, CreatedDatabaseOpensAgainWithItsRows) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "Kalimo.mdb");
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  Database db = OpenShared(path);
  Recordset rs = db.OpenRecordset("SELECT * FROM Labos", RecordsetType::kSnapshot);
  ASSERT_FALSE(rs.Eof());
  // The column was created as [Nom Labo]: fields are found whatever their case.
  EXPECT_EQ(rs.Field("nom labo"), Value("Sorinel"));
}

TEST(EngineTest, CreateRefusesAnExistingFile) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "a.mdb");
  EXPECT_ENGINE_ERROR(Engine::CreateDatabase(path), errors::kDatabaseExists);
}

TEST(EngineTest, MissingFileIsNotFoundAndNeverCreated) {
  TempDir dir;
  std::string path = dir.File("absent.mdb");
  EXPECT_ENGINE_ERROR(OpenShared(path), errors::kFileNotFound);
  // SQLite can create a missing file when it opens one, so the test makes sure that the refused
  // open left nothing behind.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_ENGINE_ERROR(OpenShared(""), errors::kFileNotFound);
  std::string file = MakeDatabaseWithRow(dir, "a.mdb");
  // Here the path runs through a regular file as if it were a directory, and this too counts as
  // not found.
  EXPECT_ENGINE_ERROR(OpenShared(file + "/b.mdb"), errors::kFileNotFound);
}

TEST(EngineTest, FilesThatAreNoDatabaseAreRefusedWithANumber) {
  TempDir dir;
  std::string valid = MakeDatabaseWithRow(dir, "valid.mdb");
  std::string bytes;
  {
    std::ifstream in(valid, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The cut copies below need at least two pages of 4096 bytes. With 8192 bytes, one-page.mdb
  // lacks the second page, and half-page.mdb has 7192 bytes, which ends inside a page.
  ASSERT_GE(bytes.size(), 8192u);
  struct Case {
    const char* name;
    std::string content;
    int expected;
  } cases[] = {
      {"empty.mdb", "", errors::kNotADatabase},
      {"text.mdb", "[Files]\nDataBase=C:\\Kalimo\\Kalimo.mdb\n", errors::kNotADatabase},
      {"header-only.mdb", bytes.substr(0, 100), errors::kNotADatabase},
      {"one-page.mdb", bytes.substr(0, 4096), errors::kNotADatabase},
      {"half-page.mdb", bytes.substr(0, bytes.size() - 1000), errors::kNotADatabase},
      {"garbage-page.mdb", std::string(4096, 'x'), errors::kNotADatabase},
  };
  for (const Case& c : cases) {
    std::string path = dir.File(c.name);
    WriteTextFile(path, c.content);
    EXPECT_ENGINE_ERROR(OpenShared(path), c.expected) << c.name;
    // A refused file must keep its size. This matters most for empty.mdb, since SQLite takes an
    // empty file for a new database and a first write would fill it.
    EXPECT_EQ(std::filesystem::file_size(path), c.content.size()) << c.name << " was changed";
  }
}

TEST(EngineTest, ADirectoryCannotBeOpened) {
  TempDir dir;
  EXPECT_ENGINE_ERROR(OpenShared(dir.path().string()), errors::kCannotOpenFile);
}

TEST(EngineTest, UnreadableFileGivesANumberedError) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "locked.mdb");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  std::ifstream probe(path);
  // Root can read a file whatever its permissions, so the refusal cannot be shown there and the
  // test is skipped.
  if (probe.is_open()) GTEST_SKIP() << "running with rights that read any file";
  EXPECT_ENGINE_ERROR(OpenShared(path), errors::kCannotOpenFile);
}

TEST(EngineTest, PasswordIsCheckedOnlyWhereOneIsSet) {
  TempDir dir;
  // The password holds a semicolon, which also separates the items of a connect string. It must
  // come through whole: cut at the semicolon it would be "s3cret", which is one of the refused
  // cases below.
  std::string protected_path = MakeDatabaseWithRow(dir, "protected.mdb", "s3cret;x");
  std::string open_path = MakeDatabaseWithRow(dir, "open.mdb");
  struct Case {
    std::string path;
    std::string password;
    int expected;
  } cases[] = {
      {protected_path, "s3cret;x", 0},
      {protected_path, "s3cret", errors::kWrongPassword},
      {protected_path, "S3CRET;X", errors::kWrongPassword},
      {protected_path, "", errors::kWrongPassword},
      {open_path, "", 0},
      {open_path, "anything", 0},
  };
  for (const Case& c : cases) {
    // An expected number of 0 means that the open must succeed.
    EXPECT_ENGINE_ERROR(OpenShared(c.path, c.password), c.expected) << c.password;
  }
}

// A password once verified is remembered only with the hash it matched:
// the file's hash replaced by another password's, the old one is refused.
TEST(EngineTest, AVerifiedPasswordIsAcceptedOnlyWithTheHashItMatched) {
  TempDir dir;
  const std::string path = MakeDatabaseWithRow(dir, "protected.mdb", "first");
  const std::string other = MakeDatabaseWithRow(dir, "other.mdb", "second");
  EXPECT_ENGINE_ERROR(OpenShared(path, "first"), 0);
  // The second open with the same password may be answered from memory, which sets up the refusal
  // further down.
  EXPECT_ENGINE_ERROR(OpenShared(path, "first"), 0);
  std::string second_hash;
  {
    Database db = OpenShared(other, "second");
    Recordset rs = db.OpenRecordset("SELECT hash FROM kalimo_password", RecordsetType::kSnapshot);
    second_hash = rs.Field("hash").AsText();
  }
  {
    Database db = OpenShared(path, "first");
    // The hash can be put between quotes as it is, because an encoded Argon2 string contains no
    // single quote.
    db.Execute("UPDATE kalimo_password SET hash = '" + second_hash + "'");
  }
  // "first" was verified several times for this path, yet the stored hash is now that of "second".
  // Remembering by path or password alone would wrongly let it in.
  EXPECT_ENGINE_ERROR(OpenShared(path, "first"), errors::kWrongPassword);
  EXPECT_ENGINE_ERROR(OpenShared(path, "second"), 0);
}

TEST(EngineTest, WrongPasswordErrorDoesNotRevealThePassword) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "protected.mdb", "correct-horse");
  // Caught by hand because the texts are examined as well as the number. The two searches look for
  // a part of the password given and a part of the right one.
  try {
    OpenShared(path, "battery-staple");
    FAIL() << "wrong password accepted";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.Number(), errors::kWrongPassword);
    EXPECT_EQ(std::string(e.what()).find("battery"), std::string::npos);
    EXPECT_EQ(e.Description().find("correct"), std::string::npos);
  }
}

TEST(EngineTest, PasswordIsStoredOnlyAsASaltedHash) {
  TempDir dir;
  std::string a = MakeDatabaseWithRow(dir, "a.mdb", "same-password");
  std::string b = MakeDatabaseWithRow(dir, "b.mdb", "same-password");
  auto read_hash = [](const std::string& path) {
    Database db = OpenShared(path, "same-password");
    Recordset rs = db.OpenRecordset("SELECT hash FROM kalimo_password", RecordsetType::kSnapshot);
    return rs.Field("hash").AsText();
  };
  std::string hash_a = read_hash(a);
  EXPECT_EQ(hash_a.find("same-password"), std::string::npos);
  // rfind from position 0 tests whether the text starts with the prefix.
  EXPECT_EQ(hash_a.rfind("$argon2id$", 0), 0u);
  EXPECT_NE(hash_a, read_hash(b));  // salted
}

// Puts `hash` in place of the stored password hash, as a hostile file would.
void ReplaceStoredHash(const std::string& path, const std::string& hash) {
  // Opens the file with SQLite itself, so the hash is written without passing through Engine. A
  // failed ASSERT here leaves only this helper, and the calling test goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE kalimo_password SET hash = ?", -1, &stmt, nullptr), SQLITE_OK);
  // Bound as a parameter, so any text is stored unchanged, the empty one included.
  sqlite3_bind_text(stmt, 1, hash.c_str(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

std::string HashWithCost(const std::string& password, unsigned long long passes, size_t memory) {
  // sodium_init gives 0 the first time, 1 when it was already done and -1 on failure, so anything
  // from 0 up will do. EXPECT is used because ASSERT cannot stand in a function that returns a
  // value.
  EXPECT_GE(sodium_init(), 0);
  char hash[crypto_pwhash_STRBYTES];
  EXPECT_EQ(crypto_pwhash_str(hash, password.data(), password.size(), passes, memory), 0);
  return hash;
}

TEST(EngineTest, StoredHashBeyondTheWrittenCostIsAWrongPasswordWithoutComputing) {
  TempDir dir;
  const std::string path = MakeDatabaseWithRow(dir, "protected.mdb", "pw");
  // The right password, hashed with one pass more than this program writes.
  const std::string costlier = HashWithCost("pw", crypto_pwhash_OPSLIMIT_INTERACTIVE + 1,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE);
  // Takes everything from the first "$" after "p=", that is the salt and the hash:
  // "...,p=1$salt$hash" gives "$salt$hash". The cases below can then change the parameters and
  // keep a well-formed ending.
  const std::string tail = costlier.substr(costlier.find("$", costlier.find("p=")));
  const std::string cases[] = {
      costlier,
      "$argon2id$v=19$m=4194304,t=4000,p=1" + tail,    // minutes and 4 GB if computed
      "$argon2id$v=19$m=65536,t=2,p=8" + tail,          // more lanes
      "$argon2id$v=19$m=65536,t=99999999999,p=1" + tail,
      "$argon2id$v=19$m=065536,t=2,p=1" + tail,          // never written with a leading zero
      "$argon2id$v=19$m=65536,t=2,p=1",                  // no salt nor hash
      "$argon2i$v=19$m=65536,t=2,p=1" + tail,            // another algorithm
      "$argon2id$v=16$m=65536,t=2,p=1" + tail,
      "$argon2id$m=65536,t=2,p=1" + tail,
      "$argon2id$v=19$t=2,m=65536,p=1" + tail,
      "$argon2id$v=19$m=-1,t=2,p=1" + tail,
      "",
  };
  for (const std::string& hash : cases) {
    ReplaceStoredHash(path, hash);
    // The password is the right one each time, and the costlier hash really matches it. The
    // refusal must therefore come from the form or the cost of the stored text.
    EXPECT_ENGINE_ERROR(OpenShared(path, "pw"), errors::kWrongPassword) << hash;
  }
  // Within the written costs, the right password still opens.
  ReplaceStoredHash(path, HashWithCost("pw", crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE));
  EXPECT_NO_THROW(OpenShared(path, "pw"));
  // The lowest cost is accepted too: the written cost is an upper bound, not a value to be matched
  // exactly.
  ReplaceStoredHash(path, HashWithCost("pw", crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN));
  EXPECT_NO_THROW(OpenShared(path, "pw"));
}

TEST(EngineTest, ConnectStringItemIsFoundWhateverItsCase) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "protected.mdb", "pw");
  EXPECT_NO_THROW(Engine::OpenDatabase(path, {}, ";PWD=pw"));
  // The wrong value in the same spelling is refused, which shows that the item was found and
  // compared, not ignored.
  EXPECT_ENGINE_ERROR(Engine::OpenDatabase(path, {}, ";PWD=px"), errors::kWrongPassword);
}

TEST(EngineTest, ReadOnlyDatabaseRefusesWrites) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "ro.mdb");
  Database db = Engine::OpenDatabase(path, {.read_only = true}, "");
  EXPECT_ENGINE_ERROR(db.Execute("DELETE FROM Labos"), errors::kReadOnly);
  Recordset rs = db.OpenRecordset("SELECT * FROM Labos", RecordsetType::kDynaset);
  // AddNew and SetField only prepare the new row and are allowed even here. The refusal comes with
  // Update, which does the writing.
  rs.AddNew();
  rs.SetField("Nom Labo", "Velmont");
  EXPECT_ENGINE_ERROR(rs.Update(), errors::kReadOnly);
}

// A file from outside: read-only, its schema runs no code of ours, a value
// beyond what a catalogue holds is not read, an endless query is stopped.
TEST(EngineTest, UntrustedFileIsReadOnlyAndItsSchemaRunsNoCode) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "KalimoUD.mdb");
  // The view must be made through an ordinary connection, since the untrusted one refuses writes.
  OpenShared(path).Execute("CREATE VIEW Vue AS SELECT * FROM Labos");
  auto pragma = [](Database& db, const std::string& name) {
    return db.OpenRecordset("PRAGMA " + name, RecordsetType::kSnapshot).Field(name).AsInteger();
  };
  {
    // The comparison case: with read_only alone the view runs and both settings keep their other
    // values, so what follows is due to the untrusted option.
    Database db = Engine::OpenDatabase(path, {.read_only = true}, "");
    EXPECT_EQ(db.OpenRecordset("SELECT * FROM Vue", RecordsetType::kSnapshot).Field("Nom Labo"),
              Value("Sorinel"));
    EXPECT_EQ(pragma(db, "trusted_schema"), 1);
    EXPECT_EQ(pragma(db, "cell_size_check"), 0);
  }
  Database db = Engine::OpenDatabase(path, {.untrusted = true}, "");
  // Only untrusted was asked for, and it brings read-only access with it.
  EXPECT_ENGINE_ERROR(db.Execute("DELETE FROM Labos"), errors::kReadOnly);
  // No view of the file runs, no function runs from its schema, its cells are checked.
  EXPECT_THROW(db.OpenRecordset("SELECT * FROM Vue", RecordsetType::kSnapshot), EngineError);
  EXPECT_EQ(pragma(db, "trusted_schema"), 0);
  EXPECT_EQ(pragma(db, "cell_size_check"), 1);
  EXPECT_EQ(db.OpenRecordset("SELECT * FROM Labos", RecordsetType::kSnapshot).Field("Nom Labo"),
            Value("Sorinel"));
}

TEST(EngineTest, UntrustedFileValueBeyondWhatACatalogueHoldsIsNotRead) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "KalimoUD.mdb");
  // 16 << 20 is 16777216 bytes. The two rows lie on either side of the limit: the first has
  // exactly this size and is read, the second has one byte more and is refused.
  constexpr int kLargest = 16 << 20;
  {
    Database db = OpenShared(path);
    db.Execute("CREATE TABLE Photos (n INT, p BLOB)");
    db.Execute("INSERT INTO Photos VALUES (1, zeroblob(" + std::to_string(kLargest) + ")), (2, zeroblob(" +
               std::to_string(kLargest + 1) + "))");
  }
  Database db = Engine::OpenDatabase(path, {.untrusted = true}, "");
  EXPECT_EQ(db.OpenRecordset("SELECT p FROM Photos WHERE n = 1", RecordsetType::kSnapshot)
                .Field("p")
                .DataBytes(),
            static_cast<std::size_t>(kLargest));
  // The error comes from opening the recordset, before any field is asked for.
  EXPECT_ENGINE_ERROR(db.OpenRecordset("SELECT p FROM Photos WHERE n = 2", RecordsetType::kSnapshot),
                      errors::kFieldTooSmall);
}

TEST(EngineTest, UntrustedFileEndlessQueryIsStoppedAndTheConnectionGoesOn) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "KalimoUD.mdb");
  Database db = Engine::OpenDatabase(path, {.untrusted = true}, "");
  // count(*) gives its single row only after the last input row, and this recursion has none. The
  // whole query would therefore run inside one step, which must be interrupted.
  EXPECT_ENGINE_ERROR(
      db.OpenRecordset("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c",
                       RecordsetType::kSnapshot),
      errors::kOperationCancelled);
  // The fuse counts each step apart: a long read of many rows is never stopped.
  Recordset rows = db.OpenRecordset(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 3000000) SELECT x FROM c",
      RecordsetType::kSnapshot);
  std::int64_t last = 0;
  // Each of the 3000000 rows is a step of its own, and the last value shows that none was cut off.
  // It also shows that the connection still works after the cancelled query.
  for (; !rows.Eof(); rows.MoveNext()) last = rows.Field("x").AsInteger();
  EXPECT_EQ(last, 3000000);
}

TEST(EngineTest, ForeignKeysAreEnforcedOnEveryConnection) {
  TempDir dir;
  std::string path = dir.File("fk.mdb");
  {
    // The tables are made on one connection and tested on another, because SQLite does not store
    // foreign key enforcement in the file: it is set for each connection.
    Database db = Engine::CreateDatabase(path);
    db.Execute("CREATE TABLE Root (IndexRoot INTEGER PRIMARY KEY)");
    db.Execute("CREATE TABLE Groupe (IndexRoot INTEGER REFERENCES Root (IndexRoot))");
  }
  Database db = OpenShared(path);
  // Root is empty, so no row 7 exists for the new row to refer to.
  EXPECT_ENGINE_ERROR(db.Execute("INSERT INTO Groupe VALUES (7)"), errors::kRelatedRecordRequired);
}

TEST(EngineTest, ProcessKilledInATransactionLeavesTheCommittedRows) {
  TempDir dir;
  std::string path = MakeDatabaseWithRow(dir, "Kalimo.mdb");
  // No connection is open at this point. An SQLite connection must not be carried across a fork,
  // so the child opens its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Many pages, a small cache: pages reach the file before the commit that never comes.
    Database db = OpenShared(path);
    // About 2000 rows of 500 characters make some 1000000 bytes, far more than ten pages hold.
    // SQLite must write changed pages to the file early and keep the old ones in the journal.
    db.Execute("PRAGMA cache_size = 10");
    db.BeginTrans();
    for (int i = 0; i < 2000; ++i) {
      db.Execute("INSERT INTO Labos VALUES (?, ?)", {Value("Labo " + std::to_string(i)), Value(std::string(500, 'a'))});
    }
    // SIGKILL cannot be caught, so no destructor runs in the child and nothing commits or rolls
    // back its transaction.
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The journal left behind is what the next open uses to undo the unfinished writes. Without it
  // the test would prove nothing about recovery.
  ASSERT_GT(std::filesystem::file_size(path + "-journal"), 0u) << "no hot journal: the case is not shown";
  Database db = OpenShared(path);
  Recordset rs = db.OpenRecordset("SELECT Count(*) AS n FROM Labos", RecordsetType::kSnapshot);
  // The one row is the one MakeDatabaseWithRow committed; none of the child's 2000 remains.
  EXPECT_EQ(rs.Field("n"), Value(1));
  Recordset check = db.OpenRecordset("PRAGMA integrity_check", RecordsetType::kSnapshot);
  EXPECT_EQ(check.Field("integrity_check"), Value("ok"));
}

// Another program holding the catalogue in an exclusive transaction: the
// open waits its busy time, then fails with its own number.
TEST(EngineTest, ACatalogueLockedByAnotherProgramGives3260) {
  // A named object, so that it lasts until the end of the test and is in force when the locked
  // file is opened.
  const testing::ShortBusyTimeout short_wait;
  TempDir dir;
  const std::string path = MakeDatabaseWithRow(dir, "Kalimo.mdb");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // An exclusive transaction keeps other connections from reading as well as writing, so even
  // opening the catalogue meets the lock.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  EXPECT_ENGINE_ERROR(OpenShared(path), errors::kDatabaseLocked);

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Once the lock is released the same open succeeds, so the lock alone caused the failure.
  EXPECT_ENGINE_ERROR(OpenShared(path), 0);
}

}  // namespace
}  // namespace kalimo
