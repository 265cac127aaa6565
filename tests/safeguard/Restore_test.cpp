// Putting a copy back goes through SQLite: the catalogue ends as it was or as
// the copy, never damaged, and a copy that is not what its record says is
// refused with the catalogue untouched.
#include "safeguard/Restore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "FailingVfs.h"
#include "FileFacts.h"
#include "IntegrityCheck.h"
#include "RecordingUi.h"
#include "SampleInstallationFixture.h"
#include "ShortBusyTimeout.h"
#include "TempDir.h"
#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "dataupdate/DataUpdate.h"
#include "safeguard/Backup.h"
#include "safeguard/CopyRecord.h"
#include "schema/SchemaUpgrade.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::FactsOf;
using testing::FailingVfs;
using testing::IntegrityCheck;
using testing::Fault;
using testing::FaultCall;
using testing::ReadBytes;
using testing::SampleInstallation;
using testing::WriteBytes;

constexpr const char* kPassword = "mot-de-passe";
constexpr int kKept = 3;

void ChangeCatalogue(const std::string& path, const std::string& address) {
  Database catalogue = Engine::OpenDatabase(path, {}, Engine::ConnectString(kPassword));
  catalogue.Execute("UPDATE Labos SET [Adresse Labo] = ?", {Value(address)});
  catalogue.Close();
}

// The copy put back as the tool does: checked, then written through SQLite.
bool Restore(const BackupCopy& copy, const std::string& catalogue, const std::string& release) {
  Database source = OpenCopyToPutBack(copy, catalogue, release, kPassword);
  return PutBackCopy(source, catalogue, kPassword, {});
}

// The bytes that differ between two files of the same size, by offset.
std::vector<std::size_t> DifferingOffsets(const std::string& a, const std::string& b) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) offsets.push_back(i);
  }
  return offsets;
}

TEST(RestoreTest, BackupRunAndRestoreGiveTheCatalogueOfBeforePageForPage) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  const std::string before = ReadBytes(catalogue);
  const std::string before_checksum = DatabaseChecksum(catalogue);
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), kPassword));
  ASSERT_TRUE(RunDataUpdate({ui, sample.CataloguePath(), sample.ReleasePath(), kPassword}));
  ASSERT_NE(DatabaseChecksum(catalogue), before_checksum);

  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, catalogue + ".avant-34");
  EXPECT_EQ(copies[0].last_update, std::nullopt);  // release 33 has no LastUpdate field
  EXPECT_TRUE(copies[0].original);
  EXPECT_EQ(copies[0].size, before.size());
  EXPECT_GT(copies[0].made, 0);
  ASSERT_TRUE(Restore(copies[0], catalogue, sample.ReleasePath()));

  EXPECT_EQ(DatabaseChecksum(catalogue), before_checksum);
  EXPECT_EQ(IntegrityCheck(catalogue), "ok");
  const std::string after = ReadBytes(catalogue);
  ASSERT_EQ(after.size(), before.size());
  // SQLite advances its change counters, so that every program that has the
  // catalogue open sees it changed; every other byte is the copy's.
  for (std::size_t offset : DifferingOffsets(after, before)) {
    EXPECT_TRUE((offset >= 24 && offset < 28) || (offset >= 40 && offset < 44) ||
                (offset >= 92 && offset < 100))
        << offset;
  }
  EXPECT_FALSE(fs::exists(catalogue + "-journal"));
}

// A catalogue of 241 bytes of name, the longest whose original fits beside
// it: the copy is listed, checked and put back like any other.
TEST(RestoreTest, ACatalogueOfALongNameGetsItsCopyBack) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue =
      (fs::path(sample.CataloguePath()).parent_path() / ("K" + std::string(236, 'a') + ".mdb"))
          .string();
  fs::copy_file(sample.CataloguePath(), catalogue);
  const std::string before_checksum = DatabaseChecksum(catalogue);
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  ChangeCatalogue(catalogue, "après");
  ASSERT_NE(DatabaseChecksum(catalogue), before_checksum);

  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, catalogue + ".avant-34");
  ASSERT_TRUE(Restore(copies[0], catalogue, sample.ReleasePath()));
  EXPECT_EQ(DatabaseChecksum(catalogue), before_checksum);
  EXPECT_EQ(IntegrityCheck(catalogue), "ok");
}

// A catalogue the copy must not replace: each case makes the chosen copy
// something else, and the catalogue stays byte for byte as it was.
TEST(RestoreTest, ACopyThatIsNotWhatItsRecordSaysIsRefusedNamingWhy) {
  struct Case {
    const char* what;
    std::function<void(const SampleInstallation&, const std::string& copy)> spoil;
    const char* reason;
  };
  auto empty_database = [](const std::string& path) {
    Engine::CreateDatabase(path, kPassword).Close();
  };
  // Another file in the copy's place, with a record made to match it.
  auto recorded = [](const std::string& copy, const std::string& catalogue) {
    CopyRecord record = *ReadCopyRecord(copy);
    record.size = fs::file_size(copy);
    record.checksum = DatabaseChecksum(copy);
    WriteCopyRecord(copy, record);
    static_cast<void>(catalogue);
  };
  const std::vector<Case> cases = {
      {"symlink to the release",
       [](const SampleInstallation& s, const std::string& copy) {
         fs::remove(copy);
         fs::create_symlink(s.ReleasePath(), copy);
       },
       "c'est un lien symbolique, pas une copie."},
      {"no record",
       [](const SampleInstallation&, const std::string& copy) { fs::remove(RecordPath(copy)); },
       ".info est illisible : elle manque."},
      {"a folder in its place",
       [](const SampleInstallation&, const std::string& copy) {
         fs::remove(copy);
         fs::create_directory(copy);
       },
       "c'est un dossier, pas une copie."},
      {"a pipe in its place",
       [](const SampleInstallation&, const std::string& copy) {
         fs::remove(copy);
         ASSERT_EQ(mkfifo(copy.c_str(), 0600), 0);
       },
       "ce n'est pas un fichier ordinaire"},
      {"bytes changed since",
       [](const SampleInstallation&, const std::string& copy) {
         std::string bytes = ReadBytes(copy);
         bytes[bytes.size() - 10] ^= 0x55;
         WriteBytes(copy, bytes);
       },
       "(somme de contrôle)"},
      {"release copied in its place, recorded",
       [&](const SampleInstallation& s, const std::string& copy) {
         fs::copy_file(s.ReleasePath(), copy, fs::copy_options::overwrite_existing);
         recorded(copy, s.CataloguePath());
       },
       "c'est la base de données de la mise à jour."},
      {"empty database, recorded",
       [&](const SampleInstallation& s, const std::string& copy) {
         fs::remove(copy);
         empty_database(copy);
         recorded(copy, s.CataloguePath());
       },
       "ce n'est pas un catalogue : la table Labos manque."},
      {"foreign file, recorded",
       [&](const SampleInstallation& s, const std::string& copy) {
         WriteBytes(copy, std::string(8192, 'k'));
         recorded(copy, s.CataloguePath());
       },
       "elle a changé depuis qu'elle a été faite (taille ou en-tête)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SampleInstallation sample({.scale = 0, .password = kPassword});
    const std::string catalogue = sample.CataloguePath();
    RecordingUi ui;
    ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
    ChangeCatalogue(catalogue, "après la copie");
    const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
    ASSERT_EQ(copies.size(), 1u);
    c.spoil(sample, copies[0].path);
    const auto before = FactsOf(catalogue);
    try {
      Restore(copies[0], catalogue, sample.ReleasePath());
      ADD_FAILURE() << "not refused";
    } catch (const CopyRefused& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(c.reason), std::string::npos) << refusal.what();
    }
    EXPECT_TRUE(FactsOf(catalogue) == before);
  }
}

TEST(RestoreTest, TheReleaseItselfRecordedAsACopyIsRefused) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  BackupCopy copy;
  copy.path = sample.ReleasePath();
  CopyRecord record;
  record.source = SourcePath(catalogue);
  record.size = fs::file_size(copy.path);
  record.checksum = DatabaseChecksum(copy.path);
  WriteCopyRecord(copy.path, record);
  const auto before = FactsOf(catalogue);
  EXPECT_THROW(Restore(copy, catalogue, sample.ReleasePath()), CopyRefused);
  EXPECT_TRUE(FactsOf(catalogue) == before);
}

// Another connection inside a write transaction: the restore waits the busy
// timeout, then gives up with 3260, and the catalogue stays sound and as it was.
TEST(RestoreTest, AWriteTransactionHeldElsewhereRefusesTheRestore) {
  const testing::ShortBusyTimeout short_wait;
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  ChangeCatalogue(catalogue, "après la copie");
  const std::string before = DatabaseChecksum(catalogue);
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);

  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(catalogue.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE Labos SET [Adresse Labo] = 'en cours';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  try {
    Restore(copies[0], catalogue, sample.ReleasePath());
    ADD_FAILURE() << "not refused";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.Number(), errors::kDatabaseLocked);
  }
  ASSERT_EQ(sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  EXPECT_EQ(IntegrityCheck(catalogue), "ok");
  EXPECT_EQ(DatabaseChecksum(catalogue), before);
}

// A writer that commits within the busy wait: the restore waits for it, then
// puts the copy back over what it wrote.
TEST(RestoreTest, AWriteTransactionThatEndsSoonIsWaitedFor) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  const std::string copy_checksum = DatabaseChecksum(catalogue);
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);

  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(catalogue.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE Labos SET [Adresse Labo] = 'écrit';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::thread committer([writer] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
  });
  const bool done = Restore(copies[0], catalogue, sample.ReleasePath());
  committer.join();
  sqlite3_close(writer);
  EXPECT_TRUE(done);
  EXPECT_EQ(IntegrityCheck(catalogue), "ok");
  EXPECT_EQ(DatabaseChecksum(catalogue), copy_checksum);
}

// A disk that stops writing at a point spread over the restore's writes (the
// process dies there: nothing after it reaches the disk, not even the
// rollback): reopened, the catalogue is either the one before or the copy.
TEST(RestoreTest, ARestoreCutAtAnyWriteLeavesTheCatalogueAsBeforeOrAsTheCopy) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  const std::string copy_checksum = DatabaseChecksum(catalogue);
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), kPassword));
  ASSERT_TRUE(RunDataUpdate({ui, sample.CataloguePath(), sample.ReleasePath(), kPassword}));
  const std::string updated = ReadBytes(catalogue);
  const std::string updated_checksum = DatabaseChecksum(catalogue);
  const BackupCopy copy = ListBackupCopies(catalogue).at(0);

  int writes = 0;
  {
    FailingVfs counting;
    ASSERT_TRUE(Restore(copy, catalogue, sample.ReleasePath()));
    writes = counting.Calls(FaultCall::kWrite);
  }
  ASSERT_GT(writes, 20);
  int as_before = 0;
  int as_copy = 0;
  for (int code : {SQLITE_IOERR, SQLITE_FULL}) {
    for (int step = 0; step < 9; ++step) {
      const int nth = 1 + step * (writes - 1) / 8;
      SCOPED_TRACE("write " + std::to_string(nth) + " of " + std::to_string(writes));
      WriteBytes(catalogue, updated);
      fs::remove(catalogue + "-journal");
      {
        FailingVfs vfs({.call = FaultCall::kWrite, .nth = nth, .code = code, .sticky = true});
        EXPECT_THROW(Restore(copy, catalogue, sample.ReleasePath()), EngineError);
      }
      EXPECT_EQ(IntegrityCheck(catalogue), "ok");
      const std::string now = DatabaseChecksum(catalogue);
      EXPECT_TRUE(now == updated_checksum || now == copy_checksum);
      (now == updated_checksum ? as_before : as_copy) += 1;
    }
  }
  // The last write is the journal's removal after the commit: the file holds the copy then.
  EXPECT_GT(as_before, 0);
}

// A writer killed inside its transaction leaves a hot journal beside the real
// file of a symlinked catalogue; the restore through the link rolls it back
// before writing the copy.
TEST(RestoreTest, ASymlinkedCatalogueWithAHotJournalGetsTheCopy) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  testing::TempDir elsewhere;
  const std::string real = sample.CataloguePath();
  const std::string link = elsewhere.File("Kalimo.mdb");
  fs::create_symlink(real, link);
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, link, kPassword, 34, kKept).made);
  const std::string copy_checksum = DatabaseChecksum(real);
  ChangeCatalogue(real, "avant le plantage");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(link.c_str(), &db);
    // A tiny cache: the changed pages are written to the file before the commit.
    sqlite3_exec(db,
                 "PRAGMA cache_size = 2; BEGIN; UPDATE Labos SET [Adresse Labo] = "
                 "hex(randomblob(200)); UPDATE Remedes SET [Nom Remede] = [Nom Remede] || 'x';",
                 nullptr, nullptr, nullptr);
    _exit(0);  // dies inside the transaction
  }
  int status = 0;
  waitpid(child, &status, 0);
  // SQLite names the journal after the real file, not after the link.
  ASSERT_TRUE(fs::exists(real + "-journal"));
  EXPECT_FALSE(fs::exists(link + "-journal"));

  const std::vector<BackupCopy> copies = ListBackupCopies(link);
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_TRUE(Restore(copies[0], link, sample.ReleasePath()));
  EXPECT_FALSE(fs::exists(real + "-journal"));
  EXPECT_EQ(IntegrityCheck(real), "ok");
  EXPECT_EQ(DatabaseChecksum(real), copy_checksum);
}

// A catalogue kept in write-ahead-log mode: its copy is made in rollback
// mode, and reading it or putting it back leaves no -wal or -shm file.
TEST(RestoreTest, ACatalogueInWalModeLeavesNoLogBesideItOrItsCopy) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  {
    sqlite3* db = nullptr;
    sqlite3_open(catalogue.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_EQ(ReadBytes(catalogue)[18], 2);
  const std::string before = DatabaseChecksum(catalogue);
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  ChangeCatalogue(catalogue, "après la copie");
  const std::vector<BackupCopy> copies = ListBackupCopies(catalogue);
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_TRUE(Restore(copies[0], catalogue, sample.ReleasePath()));
  EXPECT_EQ(ReadBytes(copies[0].path)[18], 1);
  for (const std::string& path : {catalogue, copies[0].path}) {
    EXPECT_FALSE(fs::exists(path + "-wal")) << path;
    EXPECT_FALSE(fs::exists(path + "-shm")) << path;
  }
  EXPECT_EQ(DatabaseChecksum(catalogue), before);
  EXPECT_EQ(IntegrityCheck(catalogue), "ok");
}

// SQLite's backup cannot change the page size of a database in WAL mode: a
// catalogue rebuilt with other pages since its copy still gets the copy back,
// and stays in WAL mode.
TEST(RestoreTest, AWalCatalogueOfAnotherPageSizeGetsItsCopyAndKeepsItsMode) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  const std::string copied = DatabaseChecksum(catalogue);
  {
    sqlite3* db = nullptr;
    sqlite3_open(catalogue.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA page_size = 8192; VACUUM; PRAGMA journal_mode = WAL",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_EQ(ReadBytes(catalogue)[18], 2);
  const BackupCopy copy = ListBackupCopies(catalogue).at(0);
  ASSERT_TRUE(Restore(copy, catalogue, sample.ReleasePath()));
  EXPECT_EQ(ReadBytes(catalogue)[18], 2);
  EXPECT_EQ(IntegrityCheck(catalogue), "ok");
  EXPECT_EQ(DatabaseChecksum(catalogue), copied);
}

// A commit killed between the journal's removal and the truncation leaves a
// tail SQLite ignores: the checksum reads the database as SQLite does.
TEST(RestoreTest, TheChecksumReadsTheDatabaseAsSqliteDoes) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  const std::string bytes = ReadBytes(catalogue);
  const std::string checksum = DatabaseChecksum(catalogue);
  WriteBytes(catalogue, bytes + std::string(8192, 'q'));
  EXPECT_EQ(DatabaseChecksum(catalogue), checksum);
  std::string changed = bytes;
  changed[bytes.size() - 100] ^= 1;
  WriteBytes(catalogue, changed);
  EXPECT_NE(DatabaseChecksum(catalogue), checksum);
  std::string counters = bytes;
  counters[27] ^= 1;
  counters[95] ^= 1;
  WriteBytes(catalogue, counters);
  EXPECT_EQ(DatabaseChecksum(catalogue), checksum);
}

TEST(RestoreTest, CopyDateIsWrittenTheFrenchWay) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(CopyDateText(1797488102), "17/12/2026 à 06:15:02");
}

}  // namespace
}  // namespace kalimo

namespace kalimo {
namespace {

// One byte of `path` changed where it stands, the file neither truncated nor replaced.
void FlipByteInPlace(const std::string& path, off_t offset) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  unsigned char byte = 0;
  ASSERT_EQ(pread(fd, &byte, 1, offset), 1);
  byte ^= 0x5A;
  ASSERT_EQ(pwrite(fd, &byte, 1, offset), 1);
  close(fd);
}

// Another database renamed over the copy's name, as a person or a program would.
void RenameOver(const std::string& other, const std::string& copy) {
  const std::string staged = copy + ".autre";
  fs::copy_file(other, staged, fs::copy_options::overwrite_existing);
  fs::rename(staged, copy);
}

// The copy replaced or changed at each block the restore reads, and after it
// was checked: the restore is refused with the catalogue unchanged, or it puts
// back the very bytes the record holds; never another file.
TEST(RestoreTest, ACopyReplacedOrChangedWhileReadIsRefusedOrPutBackAsChecked) {
  SampleInstallation sample({.scale = 1, .password = kPassword});
  const std::string catalogue = sample.CataloguePath();
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, catalogue, kPassword, 34, kKept).made);
  const BackupCopy copy = ListBackupCopies(catalogue).at(0);
  const std::string copy_bytes = ReadBytes(copy.path);
  const std::string recorded = ReadCopyRecord(copy.path)->checksum;
  ChangeCatalogue(catalogue, "après la copie");
  const std::string updated = ReadBytes(catalogue);
  const std::string updated_checksum = DatabaseChecksum(catalogue);
  const std::uintmax_t blocks = (copy_bytes.size() + 65535) / 65536;
  ASSERT_GE(blocks, 3u);

  struct Tamper {
    const char* what;
    std::function<void(const std::string& copy)> act;
  };
  const std::vector<Tamper> tampers = {
      {"renamed over", [&](const std::string& path) { RenameOver(catalogue, path); }},
      {"first page changed in place",
       [](const std::string& path) { FlipByteInPlace(path, 3000); }},
      {"last page changed in place",
       [&](const std::string& path) {
         FlipByteInPlace(path, static_cast<off_t>(copy_bytes.size() - 100));
       }},
  };
  int refused = 0;
  int put_back = 0;
  for (const Tamper& tamper : tampers) {
    // Every block read, then once the copy is open and checked.
    for (std::uintmax_t moment = 1; moment <= blocks + 1; ++moment) {
      SCOPED_TRACE(std::string(tamper.what) + " at block " + std::to_string(moment));
      WriteBytes(catalogue, updated);
      WriteBytes(copy.path, copy_bytes);
      std::uintmax_t blocks_read = 0;
      const auto slowed = [&](std::uintmax_t) {
        if (++blocks_read == moment) tamper.act(copy.path);
      };
      try {
        Database source = OpenCopyToPutBack(copy, catalogue, sample.ReleasePath(), kPassword, slowed);
        if (moment > blocks) tamper.act(copy.path);
        ASSERT_TRUE(PutBackCopy(source, catalogue, kPassword, {}));
        source.Close();
        EXPECT_EQ(DatabaseChecksum(catalogue), recorded);
        ++put_back;
      } catch (const CopyRefused&) {
        EXPECT_EQ(DatabaseChecksum(catalogue), updated_checksum);
        ++refused;
      }
      EXPECT_EQ(IntegrityCheck(catalogue), "ok");
    }
  }
  // Changes before the end of the read are seen; after it, the checked bytes are put back.
  EXPECT_GT(refused, 0);
  EXPECT_GT(put_back, 0);
}

}  // namespace
}  // namespace kalimo
