// The engine's costs that the update depends on: FindFirst on an indexed key
// (a B-tree lookup, so about the same per call on 10k and 1M rows), reading a
// snapshot, and adding rows through a dynaset with and without a transaction.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "catalogue/Engine.h"
#include "catalogue/CommitGuard.h"
#include "host/HeapOptions.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// The program's heap options, as its main sets them, before the first benchmark.
[[maybe_unused]] const bool kHeapOptionsSet = (KeepFreedPagesInTheHeap(), true);

// A temporary folder for the whole run, removed at exit.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (fs::temp_directory_path() / "kalimo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

BenchDir& Dir() {
  static BenchDir dir;
  return dir;
}

// A remedies table of `rows` rows, made once per size.
std::string RemediesDatabase(int rows) {
  static std::map<int, std::string> made;
  auto found = made.find(rows);
  if (found != made.end()) return found->second;
  std::string path = Dir().File("remedes-" + std::to_string(rows) + ".mdb");
  Database db = Engine::CreateDatabase(path);
  db.Execute("CREATE TABLE Remedes ([Index Remede] INT NOT NULL, [Nom Remede] VARCHAR(50) COLLATE NOCASE, "
             "[Nom Labo] VARCHAR(50) COLLATE NOCASE, CONSTRAINT PrimaryKey PRIMARY KEY ([Index Remede]))");
  db.Execute("CREATE INDEX NomRemede ON Remedes ([Nom Remede])");
  {
    CommitGuard transaction(db);
    for (int i = 1; i <= rows; ++i) {
      db.Execute("INSERT INTO Remedes VALUES (?, ?, ?)",
                 {Value(i), Value("Remede " + std::to_string(i)), Value("Labo " + std::to_string(i % 50))});
    }
  }
  made.emplace(rows, path);
  return path;
}

// A key sequence that jumps over the whole table.
int NextKey(int previous, int rows) { return static_cast<int>((previous * 7919LL + 104729) % rows) + 1; }

// range(1): 1 when the search runs inside a transaction, as the merge's
// writes do; outside one SQLite takes and drops its file lock on every statement.
void BM_FindFirstNumericKey(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0));
  Database db = Engine::OpenDatabase(RemediesDatabase(rows), {}, "");
  Recordset rs = db.OpenRecordset("SELECT Remedes.* From Remedes WHERE (Remedes.[Index Remede]<>0);",
                                  RecordsetType::kDynaset);
  rs.FindFirst("[Index Remede]= 1");  // the keyset is read once, outside the timing
  std::unique_ptr<CommitGuard> transaction;
  if (state.range(1) != 0) transaction = std::make_unique<CommitGuard>(db);
  int key = 1;
  for (auto _ : state) {
    key = NextKey(key, rows);
    rs.MoveFirst();
    rs.FindFirst("[Index Remede]= " + std::to_string(key));
    if (rs.NoMatch()) state.SkipWithError("key not found");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFirstNumericKey)
    ->ArgNames({"rows", "transaction"})
    ->ArgsProduct({{10'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_FindFirstTextKey(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0));
  Database db = Engine::OpenDatabase(RemediesDatabase(rows), {}, "");
  Recordset rs = db.OpenRecordset("SELECT * From Remedes ;", RecordsetType::kDynaset);
  rs.FindFirst("[Nom Remede]='REMEDE 1'");
  int key = 1;
  for (auto _ : state) {
    key = NextKey(key, rows);
    rs.MoveFirst();
    rs.FindFirst("[Nom Remede]='remede " + std::to_string(key) + "'");
    if (rs.NoMatch()) state.SkipWithError("name not found");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFirstTextKey)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_SnapshotRead(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0));
  Database db = Engine::OpenDatabase(RemediesDatabase(rows), {}, "");
  for (auto _ : state) {
    Recordset rs = db.OpenRecordset("SELECT * FROM Remedes", RecordsetType::kSnapshot);
    std::int64_t sum = 0;
    for (; !rs.Eof(); rs.MoveNext()) sum += rs.Field("Index Remede").AsInteger();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SnapshotRead)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Link rows added through a dynaset, as the link sections add them: the
// table has a million rows and a unique index on the pair.
void BM_DynasetInsert(benchmark::State& state) {
  bool in_transaction = state.range(0) != 0;
  std::string path = Dir().File(std::string("links-") + (in_transaction ? "t" : "n") + ".mdb");
  fs::remove(path);
  Database db = Engine::CreateDatabase(path);
  db.Execute("CREATE TABLE [Liens Remede-Symptome] ([Index Remede] INTEGER, [Index Symptome] INTEGER, Coef SMALLINT)");
  db.Execute("CREATE UNIQUE INDEX Paire ON [Liens Remede-Symptome] ([Index Remede], [Index Symptome])");
  {
    CommitGuard transaction(db);
    for (int i = 0; i < 1'000'000; ++i) {
      db.Execute("INSERT INTO [Liens Remede-Symptome] VALUES (?, ?, 1)", {Value(i / 100), Value(i % 100)});
    }
  }
  Recordset rs = db.OpenRecordset("SELECT * From [Liens Remede-Symptome] WHERE (([Index Remede])<>0) AND "
                                  "([Index Symptome]<>0);",
                                  RecordsetType::kDynaset);
  std::unique_ptr<CommitGuard> transaction;
  if (in_transaction) transaction = std::make_unique<CommitGuard>(db);
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    rs.AddNew();
    rs.SetField("Index Remede", 20'000 + n / 100);
    rs.SetField("Index Symptome", n % 100);
    rs.SetField("Coef", 3);
    rs.Update();
  }
  if (transaction) transaction->Commit();
  state.SetItemsProcessed(state.iterations());
}
// Real time: without a transaction each row waits for its commit to reach the disk.
BENCHMARK(BM_DynasetInsert)->ArgName("transaction")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Link rows the table already holds, refused by its unique index: raised by
// Update (range 0) or handed back by TryUpdate (range 1).
void BM_DynasetRefusedRow(benchmark::State& state) {
  bool try_update = state.range(0) != 0;
  std::string path = Dir().File(std::string("refused-") + (try_update ? "t" : "u") + ".mdb");
  fs::remove(path);
  Database db = Engine::CreateDatabase(path);
  db.Execute("CREATE TABLE Liens ([Index Remede] INTEGER, [Index Symptome] INTEGER, Coef SMALLINT)");
  db.Execute("CREATE UNIQUE INDEX Paire ON Liens ([Index Remede], [Index Symptome])");
  db.Execute("INSERT INTO Liens VALUES (1, 1, 1)");
  Recordset rs = db.OpenRecordset("SELECT * FROM Liens", RecordsetType::kDynaset);
  CommitGuard transaction(db);
  for (auto _ : state) {
    rs.AddNew();
    rs.SetField("Index Remede", 1);
    rs.SetField("Index Symptome", 1);
    rs.SetField("Coef", 2);
    if (try_update) {
      if (rs.TryUpdate()) rs.CancelUpdate();
    } else {
      try {
        rs.Update();
      } catch (const EngineError&) {
        rs.CancelUpdate();
      }
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DynasetRefusedRow)->ArgName("try_update")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalimo
