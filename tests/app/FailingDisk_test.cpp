// A disk that fails during the update run (schema upgrade and data update):
// the N-th write or sync fails with an I/O error or a full disk, for N spread
// over a whole run. The person sees that first error, the catalogue stays
// sound, and a run without faults afterwards leaves the catalogue as one
// uninterrupted run does.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FailingVfs.h"
#include "FileFacts.h"
#include "IntegrityCheck.h"
#include "SampleInstallationFixture.h"
#include "SampleRun.h"
#include "SharedFolder.h"
#include "TableDump.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/ErrorKind.h"

namespace kalimo::testing {
namespace {

// What the person is told: the full disk in its own words, any other I/O
// error as the engine's disk error.
std::string DiskErrorText(int code) {
  return DescribeError(code == SQLITE_FULL ? errors::kDiskFull : errors::kDiskError);
}

// The release the catalogue says it holds (Systeme.LastUpdate); nothing
// before the schema upgrade made the field.
std::optional<std::int64_t> LastUpdate(const std::string& catalogue) {
  Database database = Engine::OpenDatabase(catalogue, {.read_only = true}, Engine::ConnectString(""));
  try {
    Recordset systeme =
        database.OpenRecordset("SELECT LastUpdate FROM Systeme", RecordsetType::kSnapshot);
    return systeme.Field("LastUpdate").AsInteger();
  } catch (const EngineError& error) {
    if (error.Number() != errors::kFieldNotRecognized) throw;
    return std::nullopt;
  }
}

struct Counts {
  int writes;
  int syncs;
  int locks;
};

class FailingDisk : public ::testing::Test {
 protected:
  // Every file goes through the shim, so no test waits for a real sync. The
  // run without faults is made once for the processes ctest runs these tests in.
  static void SetUpTestSuite() {
    vfs_ = std::make_unique<FailingVfs>();
    const std::filesystem::path reference =
        SharedFolder("failing-disk-reference", [](const std::filesystem::path& folder) {
          SampleInstallation sample;
          vfs_->Arm(std::nullopt);
          const SampleRun run = RunOnSample(sample);
          if (run.outcome != Outcome::kCompleted) throw std::runtime_error(run.Shown());
          std::ofstream(folder / "counts") << vfs_->Calls(FaultCall::kWrite) << " "
                                           << vfs_->Calls(FaultCall::kSync) << " "
                                           << vfs_->Calls(FaultCall::kLock) << "\n";
          WriteBytes((folder / "catalogue").string(), DumpCatalogue(sample.CataloguePath()));
        });
    std::ifstream(reference / "counts") >> counts_.writes >> counts_.syncs >> counts_.locks;
    expected_ = ReadBytes((reference / "catalogue").string());
    ASSERT_FALSE(expected_.empty());
  }
  static void TearDownTestSuite() { vfs_.reset(); }

  // `points` call numbers spread evenly over 1..`total`, the first and the last included.
  static std::vector<int> Spread(int total, int points) {
    std::vector<int> spread;
    for (int i = 0; i < points; ++i) {
      const int n = 1 + static_cast<int>(static_cast<long>(total - 1) * i / (points - 1));
      if (spread.empty() || spread.back() != n) spread.push_back(n);
    }
    return spread;
  }

  // One run with `fault`, then the checks of this file.
  void FailThenRecover(const Fault& fault) {
    SCOPED_TRACE(std::string(fault.call == FaultCall::kWrite ? "write " : "sync ") +
                 std::to_string(fault.nth) + (fault.code == SQLITE_FULL ? " disk full" : " I/O error"));
    SampleInstallation sample;
    vfs_->Arm(fault);
    const SampleRun failed = RunOnSample(sample);
    vfs_->Disarm();
    ASSERT_GT(vfs_->Failures(), 0) << "the run never reached the fault";
    EXPECT_EQ(failed.outcome, Outcome::kFailed) << failed.Shown();
    ASSERT_FALSE(failed.messages.empty());
    EXPECT_NE(failed.messages.front().find(DiskErrorText(fault.code)), std::string::npos)
        << failed.messages.front();
    EXPECT_EQ(IntegrityCheck(sample.CataloguePath()), "ok");

    const SampleRun again = RunOnSample(sample);
    ASSERT_EQ(again.outcome, Outcome::kCompleted) << failed.Shown() << "then\n" << again.Shown();
    EXPECT_EQ(DumpCatalogue(sample.CataloguePath()), expected_);
  }

  static inline std::unique_ptr<FailingVfs> vfs_;
  static inline Counts counts_{};
  static inline std::string expected_;
};

TEST_F(FailingDisk, TheShimCountsAndFailsTheChosenCall) {
  ASSERT_GT(counts_.writes, 50);
  ASSERT_GT(counts_.syncs, 10);
  SampleInstallation sample;
  // A commit's first sync: the rollback that follows syncs again.
  vfs_->Arm(Fault{.call = FaultCall::kSync, .nth = 4, .code = SQLITE_IOERR, .sticky = false});
  RunOnSample(sample);
  vfs_->Disarm();
  EXPECT_EQ(vfs_->Failures(), 1);
  EXPECT_GT(vfs_->Calls(FaultCall::kSync), 3);
}

TEST_F(FailingDisk, AnIoErrorOnAWriteIsShownAndARunAfterwardsCompletes) {
  for (int nth : Spread(counts_.writes, 30)) {
    FailThenRecover({.call = FaultCall::kWrite, .nth = nth, .code = SQLITE_IOERR, .sticky = false});
  }
}

TEST_F(FailingDisk, AFullDiskIsShownAndARunAfterwardsCompletes) {
  for (int nth : Spread(counts_.writes, 30)) {
    FailThenRecover({.call = FaultCall::kWrite, .nth = nth, .code = SQLITE_FULL, .sticky = true});
  }
}

// Every failure of the file, the disk or the machine that a write can meet
// ends the run at once with its message, release 34 not stamped: never a row
// counted refused while the run goes on.
TEST_F(FailingDisk, EveryEngineFailureOfAWriteEndsTheRunUnstamped) {
  struct Kind {
    FaultCall call;
    int code;
    int number;
  };
  // Another program holding the file shows at a lock; a write meets the rest.
  const Kind kinds[] = {{FaultCall::kLock, SQLITE_BUSY, errors::kDatabaseLocked},
                        {FaultCall::kLock, SQLITE_LOCKED, errors::kDatabaseLocked},
                        {FaultCall::kWrite, SQLITE_IOERR, errors::kDiskError},
                        {FaultCall::kWrite, SQLITE_FULL, errors::kDiskFull},
                        {FaultCall::kWrite, SQLITE_CORRUPT, errors::kDatabaseCorrupt},
                        {FaultCall::kWrite, SQLITE_NOMEM, errors::kOutOfMemory}};
  for (const Kind& kind : kinds) {
    const int calls = kind.call == FaultCall::kLock ? counts_.locks : counts_.writes;
    for (int nth : Spread(calls, 8)) {
      SCOPED_TRACE("code " + std::to_string(kind.code) + " at call " + std::to_string(nth));
      SampleInstallation sample;
      vfs_->Arm(Fault{.call = kind.call, .nth = nth, .code = kind.code, .sticky = false});
      const SampleRun run = RunOnSample(sample);
      vfs_->Disarm();
      ASSERT_GT(vfs_->Failures(), 0) << "the run never reached the fault";
      for (const RefusedRow& refused : run.report.account.Refusals()) {
        EXPECT_NE(KindOfError(refused.number), ErrorKind::kRunFailure)
            << refused.table << " " << refused.key << " " << refused.number;
      }
      EXPECT_EQ(IntegrityCheck(sample.CataloguePath()), "ok");
      if (run.outcome == Outcome::kCompleted) {
        // The copy waits out a busy step and goes on: the run completes sound.
        EXPECT_EQ(DumpCatalogue(sample.CataloguePath()), expected_);
        continue;
      }
      EXPECT_EQ(run.outcome, Outcome::kFailed) << run.Shown();
      EXPECT_NE(run.report.end, RunEnd::kSucceeded);
      ASSERT_FALSE(run.messages.empty());
      EXPECT_NE(run.messages.front().find(DescribeError(kind.number)), std::string::npos)
          << run.messages.front();
      // Release 34 stamped only when the stamp's commit reached the disk
      // whole, and a later write of the journal failed: the catalogue is whole.
      if (LastUpdate(sample.CataloguePath()) == std::optional<std::int64_t>(34)) {
        EXPECT_EQ(nth, counts_.writes) << "stamped before the run's last write";
        EXPECT_EQ(DumpCatalogue(sample.CataloguePath()), expected_);
      }
    }
  }
}

TEST_F(FailingDisk, AFailedSyncIsShownAndARunAfterwardsCompletes) {
  for (int nth : Spread(counts_.syncs, 20)) {
    FailThenRecover({.call = FaultCall::kSync, .nth = nth, .code = SQLITE_IOERR, .sticky = false});
  }
}

}  // namespace
}  // namespace kalimo::testing
