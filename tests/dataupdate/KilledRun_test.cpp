// A run killed at any moment leaves a catalogue that opens, and running the
// update again leaves it as one uninterrupted run does. The run kills itself
// at a chosen row counter, so the moment does not depend on the machine's speed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "SampleInstallationFixture.h"
#include "TableDump.h"
#include "dataupdate/DataUpdate.h"
#include "schema/SchemaUpgrade.h"
#include "RecordingUi.h"

namespace kalimo::testing {
namespace {

// Stands in for the person and dies, as a killed process, when the row
// counter has been shown `kill_at` times.
class KillingUi : public RecordingUi {
 public:
  explicit KillingUi(int kill_at) : kill_at_(kill_at) {}
  void SetLabel(Label label, const std::string& text) override {
    RecordingUi::SetLabel(label, text);
    if (label == Label::kStatus2 && !text.empty() && ++counters_ == kill_at_) raise(SIGKILL);
  }

 private:
  int kill_at_;
  int counters_ = 0;
};

int CountersShown(const RecordingUi& ui) {
  const auto lines = ui.Lines({"label Status2 = "});
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line != "label Status2 = ";
  }));
}

void Upgrade(const SampleInstallation& sample) {
  RecordingUi ui;
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.CataloguePath(), ""));
}

TEST(KilledRun, RunningAgainCompletesTheCatalogue) {
  SampleInstallation reference({.scale = 1});
  Upgrade(reference);
  RecordingUi ui;
  ASSERT_TRUE(RunDataUpdate({ui, reference.CataloguePath(), reference.ReleasePath(), ""}));
  const std::string expected = DumpCatalogue(reference.CataloguePath());
  const int counters = CountersShown(ui);
  ASSERT_GT(counters, 100);

  // Early, a third of the way and near the end of the run.
  for (int kill_at : {3, counters / 3, counters - 20}) {
    SCOPED_TRACE(kill_at);
    SampleInstallation sample({.scale = 1});
    Upgrade(sample);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillingUi child_ui(kill_at);
      const bool done = RunDataUpdate({child_ui, sample.CataloguePath(), sample.ReleasePath(), ""});
      _exit(done ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_NE(DumpCatalogue(sample.CataloguePath()), expected);

    RecordingUi again;
    ASSERT_TRUE(RunDataUpdate({again, sample.CataloguePath(), sample.ReleasePath(), ""}));
    EXPECT_EQ(DumpCatalogue(sample.CataloguePath()), expected);
  }
}

// Long sections commit as they go and then write through a fresh target; the
// catalogue ends the same as with one commit per section.
TEST(CommitsWithinSections, LeaveTheCatalogueAsOneCommitPerSection) {
  SampleInstallation reference({.scale = 0});
  Upgrade(reference);
  RecordingUi ui;
  ASSERT_TRUE(RunDataUpdate({ui, reference.CataloguePath(), reference.ReleasePath(), ""}));

  SampleInstallation sample({.scale = 0});
  Upgrade(sample);
  RecordingUi often;
  DataUpdateContext context{often, sample.CataloguePath(), sample.ReleasePath(), ""};
  context.tuning.rows_per_commit = 2;
  ASSERT_TRUE(RunDataUpdate(context));
  EXPECT_EQ(DumpCatalogue(sample.CataloguePath()), DumpCatalogue(reference.CataloguePath()));
  EXPECT_EQ(often.Transcript(), ui.Transcript());
}

}  // namespace
}  // namespace kalimo::testing
