// The catalogue is the run's alone from the input checks to the stamp: another
// program (the sqlite3 shell here, as a sync agent or the host program on
// another workstation would be) cannot write it between the run's commits. A
// program already writing when the run starts has the run refused untouched;
// one that starts writing during the run waits for its end, and the run
// completes soundly, never counting rows refused for a lock.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FileFacts.h"
#include "IntegrityCheck.h"
#include "RecordingUi.h"
#include "SampleInstallationFixture.h"
#include "SampleRun.h"
#include "ShortBusyTimeout.h"
#include "TableDump.h"
#include "catalogue/CatalogueHold.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "dataupdate/DataUpdate.h"
#include "safeguard/Backup.h"
#include "schema/SchemaUpgrade.h"

namespace kalimo::testing {
namespace {

constexpr char kShell[] = "/usr/bin/sqlite3";
constexpr char kTouchOneLab[] = "UPDATE Labos SET [Adresse Labo]=[Adresse Labo] WHERE rowid=1;";

bool ShellPresent() { return std::filesystem::exists(kShell); }

// One write of another program, waiting up to `timeout_ms` for the lock.
ProcessResult WriteOnce(const std::string& catalogue, int timeout_ms) {
  return RunProcess(kShell, {"-cmd", ".timeout " + std::to_string(timeout_ms), catalogue, kTouchOneLab},
                    CurrentEnvironment());
}

TEST(HeldCatalogue, NoOtherProgramWritesWhileTheRunHoldsIt) {
  if (!ShellPresent()) GTEST_SKIP() << kShell << " is not installed";
  SampleInstallation sample({.password = "secret"});
  const std::string path = sample.CataloguePath();
  {
    const CatalogueHold hold(path, Engine::ConnectString("secret"));
    const ProcessResult refused = WriteOnce(path, 300);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("locked"), std::string::npos) << refused.err;
    // The run's own openings share the held connection and write.
    Database stage = Engine::OpenDatabase(path, {}, Engine::ConnectString("secret"));
    stage.Execute(kTouchOneLab);
    stage.Close();
    EXPECT_THROW(Engine::OpenDatabase(path, {}, Engine::ConnectString("other")), EngineError);
  }
  EXPECT_EQ(WriteOnce(path, 300).status, 0);
}

// Closing any descriptor of the file drops every lock this process holds on
// it: the copy reads the catalogue's header through the engine instead.
TEST(HeldCatalogue, TheCopyKeepsTheLock) {
  if (!ShellPresent()) GTEST_SKIP() << kShell << " is not installed";
  SampleInstallation sample;
  const std::string path = sample.CataloguePath();
  const CatalogueHold hold(path, Engine::ConnectString(""));
  RecordingUi ui;
  ASSERT_TRUE(BackupCatalogue(ui, path, "", 34, 3).made);
  EXPECT_NE(WriteOnce(path, 0).status, 0) << "the copy let the lock go";
}

TEST(HeldCatalogue, ARunMeetingAWriterAtItsStartIsRefusedBeforeAnyWrite) {
  const testing::ShortBusyTimeout short_wait;
  if (!ShellPresent()) GTEST_SKIP() << kShell << " is not installed";
  SampleInstallation sample;
  const std::string path = sample.CataloguePath();
  // The writer's transaction stays open while the run starts. Its pipeline
  // outlives the shell the test ends: off this test's output, which ctest
  // would otherwise wait on until the sleep ends.
  BackgroundProcess writer("/bin/sh", {"-c", std::string("exec >/dev/null 2>&1; (echo 'BEGIN IMMEDIATE;'; echo '") +
                                                 kTouchOneLab + "'; sleep 30) | " + kShell + " " +
                                                 path});
  for (int tries = 0; WriteOnce(path, 0).status == 0; ++tries) {
    ASSERT_LT(tries, 1000) << "the writer never took its lock";
  }
  const FileFacts before = FactsOf(path);
  const SampleRun run = RunOnSample(sample);
  EXPECT_EQ(run.outcome, Outcome::kFailed);
  ASSERT_EQ(run.messages.size(), 1u) << run.Shown();
  EXPECT_NE(run.messages[0].find("Erreur No  3260"), std::string::npos) << run.Shown();
  EXPECT_NE(run.messages[0].find("utilisée par un autre programme : fermez-le"), std::string::npos)
      << run.Shown();
  EXPECT_TRUE(FactsOf(path) == before);
}

// A front-end that starts another program's write at its `at`-th label.
class WriterAtLabel : public RecordingUi {
 public:
  WriterAtLabel(std::string catalogue, int at) : catalogue_(std::move(catalogue)), at_(at) {}
  void SetLabel(Label label, const std::string& text) override {
    RecordingUi::SetLabel(label, text);
    if (++labels_ != at_) return;
    writer_.emplace(kShell, std::vector<std::string>{"-cmd", ".timeout 60000", catalogue_,
                                                     kTouchOneLab});
  }
  int Labels() const { return labels_; }
  std::optional<int> WriterStatus() {
    return writer_ ? writer_->Wait(std::chrono::seconds(60)) : std::nullopt;
  }

 private:
  std::string catalogue_;
  int at_;
  int labels_ = 0;
  std::optional<BackgroundProcess> writer_;
};

struct HeldRun {
  bool completed = false;
  RunAccount account;
  std::string dump;
  int labels = 0;
  std::optional<int> writer_status;
  std::string shown;  // the messages and labels, for a failure's report
};

// Both stages under the run's hold, another program writing from the
// `writer_at`-th label on (0: none), the link sections sorted whole or not.
HeldRun RunHeld(int writer_at, bool sorted_links) {
  SampleInstallation sample;
  const std::string path = sample.CataloguePath();
  WriterAtLabel ui(path, writer_at);
  HeldRun result;
  {
    const CatalogueHold hold(path, Engine::ConnectString(""));
    if (RunSchemaUpgrade(ui, path, "")) {
      DataUpdateContext context{ui, path, sample.ReleasePath(), ""};
      context.tuning.sort_whole_from_bytes = sorted_links ? 0 : kSortWholeFromBytes;
      context.account = &result.account;
      result.completed = RunDataUpdate(context);
    }
  }
  result.writer_status = ui.WriterStatus();
  result.labels = ui.Labels();
  for (const std::string& line : ui.Lines({"message", "beep"})) result.shown += line + "\n";
  result.dump = DumpCatalogue(path);
  return result;
}

TEST(HeldCatalogue, AWriterDuringTheRunWaitsForItsEndAndTheRunCompletesSound) {
  if (!ShellPresent()) GTEST_SKIP() << kShell << " is not installed";
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "links sorted whole" : "links in windows");
    const HeldRun reference = RunHeld(0, sorted);
    ASSERT_TRUE(reference.completed);
    ASSERT_GT(reference.labels, 10);
    for (int moment = 1; moment < 8; ++moment) {
      const int at = reference.labels * moment / 8;
      SCOPED_TRACE("writer from label " + std::to_string(at));
      const HeldRun run = RunHeld(at, sorted);
      EXPECT_TRUE(run.completed);
      EXPECT_EQ(run.writer_status, 0) << "the writer waited for the run's end, then wrote";
      for (const RefusedRow& refused : run.account.Refusals()) {
        EXPECT_NE(refused.number, errors::kDatabaseLocked) << refused.table << " " << refused.key;
      }
      EXPECT_EQ(run.account.Refusals(), reference.account.Refusals());
      EXPECT_EQ(run.dump, reference.dump) << run.shown;
    }
  }
}

}  // namespace
}  // namespace kalimo::testing
