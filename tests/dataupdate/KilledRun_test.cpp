// A run killed at any moment leaves a catalogue that opens, and running the
// update again leaves it as one uninterrupted run does.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "SampleInstallationFixture.h"
#include "TableDump.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/ReferenceLayout.h"
#include "dataupdate/DataUpdate.h"
#include "schema/SchemaUpgrade.h"
#include "ui/RecordingUi.h"

namespace kalimo::testing {
namespace {

// Every table of the catalogue, each row on a line, lines sorted.
std::string DumpCatalogue(const std::string& path) {
  Database catalogue = Engine::OpenDatabase(path, false, false, "; pwd=");
  std::string all;
  for (const std::string& table : layout::LayoutTables(layout::Layout::kCatalogue34)) {
    std::string dump;
    try {
      dump = DumpTable(catalogue, "SELECT * FROM [" + table + "]");
    } catch (const EngineError& error) {
      all += table + ": " + error.what() + "\n";  // PHOTOS before the photos section
      continue;
    }
    std::istringstream rows(dump);
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    all += table + ":\n";
    for (const std::string& line : lines) all += "  " + line + "\n";
  }
  return all;
}

void Upgrade(const SampleInstallation& sample) {
  RecordingUi ui;
  ASSERT_TRUE(RunSchemaUpgrade(ui, sample.IniPath(), ""));
}

TEST(KilledRun, RunningAgainCompletesTheCatalogue) {
  SampleInstallation reference({.scale = 1});
  Upgrade(reference);
  RecordingUi ui;
  ASSERT_TRUE(RunDataUpdate({ui, reference.IniPath(), reference.ToolDirectory(), ""}));
  const std::string expected = DumpCatalogue(reference.CataloguePath());

  for (int delay_ms : {20, 100, 200}) {
    SCOPED_TRACE(delay_ms);
    SampleInstallation sample({.scale = 1});
    Upgrade(sample);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecordingUi child_ui;
      const bool done = RunDataUpdate({child_ui, sample.IniPath(), sample.ToolDirectory(), ""});
      _exit(done ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_NE(DumpCatalogue(sample.CataloguePath()), expected);

    RecordingUi again;
    ASSERT_TRUE(RunDataUpdate({again, sample.IniPath(), sample.ToolDirectory(), ""}));
    EXPECT_EQ(DumpCatalogue(sample.CataloguePath()), expected);
  }
}

// Long sections commit as they go and then write through a fresh target; the
// catalogue ends the same as with one commit per section.
TEST(CommitsWithinSections, LeaveTheCatalogueAsOneCommitPerSection) {
  SampleInstallation reference({.scale = 0});
  Upgrade(reference);
  RecordingUi ui;
  ASSERT_TRUE(RunDataUpdate({ui, reference.IniPath(), reference.ToolDirectory(), ""}));

  SampleInstallation sample({.scale = 0});
  Upgrade(sample);
  RecordingUi often;
  DataUpdateContext context{often, sample.IniPath(), sample.ToolDirectory(), ""};
  context.rows_per_commit = 2;
  ASSERT_TRUE(RunDataUpdate(context));
  EXPECT_EQ(DumpCatalogue(sample.CataloguePath()), DumpCatalogue(reference.CataloguePath()));
  EXPECT_EQ(often.Transcript(), ui.Transcript());
}

}  // namespace
}  // namespace kalimo::testing
