// The data update's speed and memory on large sample releases.
//
//   kalimo_bench_dataupdate [SCALE ...]      (default: 10 30 100)
//
// For each scale, in processes of their own so that each peak memory is its
// own: (1) write the sample installation and run the schema upgrade, then copy
// the upgraded catalogue; (2) run the data update, timing sections 1 to 7 by
// the moments their captions appear, and the whole run; (3) merge the same
// rows of sections 1 to 7 into the copy with plain SQL (ATTACH, INSERT ...
// SELECT in one transaction). Prints one line per scale.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataupdate/DataUpdate.h"
#include "sample/SampleInstallation.h"
#include "schema/SchemaUpgrade.h"
#include "ui/Ui.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Compares the data update with a plain SQL merge of the same rows. main hands each scale to
// MeasureScale, which has InChild fork three children in turn: one writes and upgrades the sample,
// one runs the update, one runs PlainSqlMerge. The later two work on files the first leaves on
// disk, so the order is fixed, and nothing but files and an exit status comes back to the parent.
// QuietUi stands in for the window and stores wall-clock and processor time with each stage
// caption; the update's child derives its section times from these and prints them itself.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User and system time are added, whole seconds and microseconds apart: 2 s + 1 s and 300000 +
  // 200000 us give 3.5.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A front-end that shows nothing; it notes when each stage caption appears.
class QuietUi : public Ui {
 public:
  void SetLabel(Label label, const std::string& text) override {
    // Clearing the label sends an empty text, which marks no stage and is skipped.
    if (label == Label::kStatus1 && !text.empty()) {
      // Both clocks are read at the same moment, so subtracting two captions gives the elapsed and
      // the processor time of the stages between them.
      captions.push_back({text, Clock::now(), CpuSeconds()});
    }
  }
  void RepaintLabel(Label) override {}
  void RepaintWindow() override {}
  void ProcessPendingEvents() override {}
  void ShowMessage(const std::string& text, const std::optional<std::string>&,
                   MessageIcon) override {
    // Messages go to stderr, which keeps stdout to the result lines.
    std::fprintf(stderr, "message: %s\n", text.c_str());
  }
  void Beep() override {}
  void SetPointer(Pointer) override {}
  void SetWindowPos(ZOrder, int, int, int, int) override {}
  // 15 twips per pixel is the usual 96 dpi screen: 1440 twips to the inch / 96.
  double TwipsPerPixelX() const override { return 15; }
  double TwipsPerPixelY() const override { return 15; }
  WindowTwips WindowGeometry() const override { return {}; }
  void Unload() override {}

  struct Caption {
    std::string text;
    Clock::time_point at;
    double cpu;  // processor time used so far, in seconds
  };
  std::vector<Caption> captions;
};

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes, so 204800 becomes 200 MB. It is a high-water mark that
  // does not fall again, hence a process for each measurement.
  return usage.ru_maxrss / 1024.0;
}

// Runs `work` in a child process; false when it failed.
bool InChild(const std::function<void()>& work) {
  // Text still in the buffer would be copied by fork and printed by both processes.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    try {
      work();
      std::fflush(stdout);
      // _exit skips the exit handlers and static destructors inherited from the parent, but also
      // the flushing of stdio; without the fflush before it the result line could be lost.
      _exit(0);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "error: %s\n", error.what());
      _exit(1);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status of its own, so WIFEXITED is tested first and
  // such a death counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message belongs to SQLite and must be copied before it is freed.
    const std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error(text + " in: " + sql);
  }
}

// Sections 1 to 7 as plain SQL: laboratories and remedies added or updated,
// roots, groups and sub-groups added when missing, symptoms and terrains added
// or updated, links added unless present.
void PlainSqlMerge(const std::string& catalogue, const std::string& release) {
  sqlite3* db = nullptr;
  if (sqlite3_open(catalogue.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open");
  // With both files on one connection, as main and r, INSERT ... SELECT moves rows inside SQLite
  // without passing them through this program.
  Exec(db, "ATTACH DATABASE '" + release + "' AS r");
  // One transaction means one commit for all the statements; otherwise each would commit by itself
  // and its disk waits would enter the timing.
  Exec(db, "BEGIN");
  // The upsert relies on a unique key on "Nom Labo". The WHERE drops nameless rows and also lets
  // SQLite read ON CONFLICT as an upsert clause, where without it ON could be taken for a join
  // condition.
  Exec(db, R"(INSERT INTO main.Labos ("Nom Labo", "Adresse Labo", ImageLabo)
    SELECT "Nom Labo", "Adresse Labo", ImageLabo FROM r.Labos WHERE "Nom Labo" IS NOT NULL
    ON CONFLICT("Nom Labo") DO UPDATE SET "Adresse Labo" = excluded."Adresse Labo",
      ImageLabo = excluded.ImageLabo)");
  Exec(db, R"(INSERT OR IGNORE INTO main.Root (IndexRoot, NomRoot, Type)
    SELECT IndexRoot, NomRoot, Type FROM r.Root WHERE IndexRoot IS NOT NULL)");
  // Takes only groups that directly hold a remedy with a non-zero index. A group already present
  // gets the release's name and parent but keeps its own IndexRoot.
  Exec(db, R"(INSERT INTO main."Groupe de remedes" ("Index GroupeRem", "Nom GroupeRem", IndexRoot, IndexParent)
    SELECT "Index GroupeRem", "Nom GroupeRem", IndexRoot, IndexParent FROM r."Groupe de remedes"
    WHERE "Index GroupeRem" IN (SELECT "Index GroupeRem" FROM r.Remedes WHERE "Index Remede" <> 0)
    ON CONFLICT("Index GroupeRem") DO UPDATE SET "Nom GroupeRem" = excluded."Nom GroupeRem",
      IndexParent = excluded.IndexParent)");
  // On a clash all the listed columns but the key are replaced, so a NULL in the release
  // overwrites a value in the catalogue.
  Exec(db, R"(INSERT INTO main.Remedes ("Index Remede", "Index GroupeRem", "Nom Remede",
      "Nom Remede francais", Description, "Image du Remede", "Nom Labo")
    SELECT "Index Remede", "Index GroupeRem", "Nom Remede", "Nom Remede francais", Description,
      "Image du Remede", "Nom Labo" FROM r.Remedes WHERE "Index Remede" <> 0
    ON CONFLICT("Index Remede") DO UPDATE SET "Index GroupeRem" = excluded."Index GroupeRem",
      "Nom Remede" = excluded."Nom Remede", "Nom Remede francais" = excluded."Nom Remede francais",
      Description = excluded.Description, "Image du Remede" = excluded."Image du Remede",
      "Nom Labo" = excluded."Nom Labo")");
  // Follows the chain from symptom to sub-group to group: a group whose sub-groups no symptom uses
  // is left out.
  Exec(db, R"(INSERT OR IGNORE INTO main."Groupe de symptomes" ("Index GroupeSymp", "Nom GroupeSymp", IndexRoot)
    SELECT g."Index GroupeSymp", g."Nom GroupeSymp", g.IndexRoot FROM r."Groupe de symptomes" g
    WHERE g."Index GroupeSymp" IN (SELECT s."Index GroupeSymp" FROM r."Sous-groupe de symptomes" s
      WHERE s."Index SousGroupeSymp" IN (SELECT "Index SousGroupeSymp" FROM r.Symptomes)))");
  Exec(db, R"(INSERT OR IGNORE INTO main."Sous-groupe de symptomes"
      ("Index SousGroupeSymp", "Index GroupeSymp", "Nom SousGroupeSymp", IndexParent)
    SELECT "Index SousGroupeSymp", "Index GroupeSymp", "Nom SousGroupeSymp", IndexParent
    FROM r."Sous-groupe de symptomes"
    WHERE "Index SousGroupeSymp" IN (SELECT "Index SousGroupeSymp" FROM r.Symptomes))");
  Exec(db, R"(INSERT INTO main.Symptomes ("Index Symptome", "Nom Symptome", "Index SousGroupeSymp", DetailSymptome)
    SELECT "Index Symptome", "Nom Symptome", "Index SousGroupeSymp", DetailSymptome FROM r.Symptomes
    WHERE "Index Symptome" <> 0
    ON CONFLICT("Index Symptome") DO UPDATE SET "Nom Symptome" = excluded."Nom Symptome",
      "Index SousGroupeSymp" = excluded."Index SousGroupeSymp",
      DetailSymptome = excluded.DetailSymptome)");
  // A link already present keeps its Coef: with (5, 9, 1) in the catalogue, a release row (5, 9,
  // 3) is ignored, provided a unique index covers the pair. A NULL index fails the <> 0 test too,
  // so such rows are dropped.
  Exec(db, R"(INSERT OR IGNORE INTO main."Liens Remede-Symptome" ("Index Remede", "Index Symptome", Coef)
    SELECT "Index Remede", "Index Symptome", Coef FROM r."Liens Remede-Symptome"
    WHERE "Index Remede" <> 0 AND "Index Symptome" <> 0)");
  Exec(db, R"(INSERT OR IGNORE INTO main.GroupeLocalisations ("Index GroupeLoc", "Nom GroupeLoc", IndexRoot, IndexParent)
    SELECT "Index GroupeLoc", "Nom GroupeLoc", IndexRoot, IndexParent FROM r.GroupeLocalisations
    WHERE "Index GroupeLoc" IN (SELECT "Index GroupeLoc" FROM r.Localisations))");
  Exec(db, R"(INSERT INTO main.Localisations ("Index Loc", "Index GroupeLoc", "Nom Loc")
    SELECT "Index Loc", "Index GroupeLoc", "Nom Loc" FROM r.Localisations WHERE "Index Loc" <> 0
    ON CONFLICT("Index Loc") DO UPDATE SET "Index GroupeLoc" = excluded."Index GroupeLoc",
      "Nom Loc" = excluded."Nom Loc")");
  Exec(db, R"(INSERT OR IGNORE INTO main."Liens Symp-Loc" ("Index Loc", "Index Symptome", Coef)
    SELECT "Index Loc", "Index Symptome", Coef FROM r."Liens Symp-Loc"
    WHERE "Index Loc" <> 0 AND "Index Symptome" <> 0)");
  Exec(db, R"(INSERT OR IGNORE INTO main."Liens Rem-Loc" ("Index Loc", "Index Remede", Coef)
    SELECT "Index Loc", "Index Remede", Coef FROM r."Liens Rem-Loc"
    WHERE "Index Loc" <> 0 AND "Index Remede" <> 0)");
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

std::int64_t CountRows(const std::string& path, const char* table) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  // Stays -1 when the query cannot be prepared or stepped; an empty table gives 0.
  std::int64_t rows = -1;
  // The quotes are needed for table names with spaces and hyphens, such as Liens Remede-Symptome.
  if (sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM \"") + table + "\"").c_str(), -1,
                         &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    rows = sqlite3_column_int64(statement, 0);
  }
  // The statement must go before the connection, since sqlite3_close refuses to close while one is
  // open. Finalizing a null statement does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

void MeasureScale(int scale) {
  // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/kalimo-bench-dataupdate-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path dir = pattern;
  const fs::path plain_copy = dir / "plain.mdb";
  sample::SampleReport report;

  bool ok = InChild([&] {
    report = sample::WriteSampleInstallation(dir, {.scale = scale, .password = ""});
    QuietUi ui;
    if (!RunSchemaUpgrade(ui, report.ini_path.string(), "")) throw std::runtime_error("schema");
    // Copied after the upgrade and before the update, so both merges start from the same structure
    // and rows.
    fs::copy_file(report.catalogue_path, plain_copy);
  });
  // The child's report is not ours: the layout of the installation is fixed.
  report.ini_path = dir / "config" / "Kalimoware" / "Kalimo.ini";
  report.catalogue_path = dir / "host" / "Kalimo.mdb";
  report.tool_directory = dir / "tool";
  report.release_path = dir / "tool" / "KalimoUD.mdb";
  if (!ok) throw std::runtime_error("sample installation failed");

  // Divisor for the time per row. It counts whole tables, index 0 rows included, and leaves out
  // the groups and sub-groups.
  const std::int64_t release_rows =
      CountRows(report.release_path, "Labos") + CountRows(report.release_path, "Root") +
      CountRows(report.release_path, "Remedes") + CountRows(report.release_path, "Symptomes") +
      CountRows(report.release_path, "Localisations") +
      CountRows(report.release_path, "Liens Remede-Symptome") +
      CountRows(report.release_path, "Liens Symp-Loc") +
      CountRows(report.release_path, "Liens Rem-Loc");

  InChild([&] {
    QuietUi ui;
    const Clock::time_point start = Clock::now();
    const bool result =
        RunDataUpdate({ui, report.ini_path.string(), report.release_path.string(), ""});
    const Clock::time_point end = Clock::now();
    QuietUi::Caption first{}, eighth{};
    for (const QuietUi::Caption& caption : ui.captions) {
      // The section captions are found by exact text, so a changed wording in the update must be
      // changed here as well. The eighth caption marks the end of section 7: captions at 2.0 s and
      // 14.5 s give 12.5 s.
      if (caption.text == "Mise à jour des labos") first = caption;
      if (caption.text == "Mise à jour des points d'acupuncture") eighth = caption;
    }
    const double cpu = eighth.cpu - first.cpu;
    // SQLite's own peak (its page caches, bounded by the engine's cache size)
    // apart from the rest of the process.
    const double sqlite_peak = sqlite3_memory_highwater(0) / (1024.0 * 1024.0);
    // Time per row uses processor time, not elapsed time: 12 s over 4,000,000 rows prints 3.00
    // us/row.
    std::printf("scale %4d  rows(1-7) %9lld  update: result %s, sections 1-7 %8.2f s "
                "(cpu %8.2f s, %5.2f us/row), whole run %8.2f s, peak RSS %7.1f MB "
                "(SQLite peak %6.1f MB)\n",
                scale, static_cast<long long>(release_rows), result ? "true" : "false",
                Seconds(first.at, eighth.at), cpu, 1e6 * cpu / static_cast<double>(release_rows),
                Seconds(start, end), PeakRssMegabytes(), sqlite_peak);
  });
  InChild([&] {
    // Opening, attaching, committing and closing all fall inside this timing.
    const Clock::time_point start = Clock::now();
    const double cpu_start = CpuSeconds();
    PlainSqlMerge(plain_copy.string(), report.release_path.string());
    std::printf("scale %4d  plain SQL sections 1-7 %8.2f s (cpu %8.2f s), peak RSS %7.1f MB\n",
                scale, Seconds(start, Clock::now()), CpuSeconds() - cpu_start,
                PeakRssMegabytes());
  });
  std::error_code ignored;
  // The error_code form does not throw, so a folder that cannot be removed does not stop the next
  // scale.
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace kalimo

int main(int argc, char** argv) {
  std::vector<int> scales;
  for (int i = 1; i < argc; ++i) scales.push_back(std::atoi(argv[i]));
  if (scales.empty()) scales = {10, 30, 100};
  // One scale is measured and its folder removed before the next begins, so the samples do not
  // compete for disk or processor.
  for (int scale : scales) kalimo::MeasureScale(scale);
  return 0;
}
