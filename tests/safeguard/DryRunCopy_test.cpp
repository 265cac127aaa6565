// The dry run's copy: the catalogue's rows in a temporary folder that goes
// away with the object, and also when the program is interrupted.
#include "safeguard/DryRunCopy.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "FileFacts.h"
#include "RecordingUi.h"
#include "SampleInstallationFixture.h"
#include "TableDump.h"
#include "catalogue/Engine.h"
#include "schema/SchemaUpgrade.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using testing::FactsOf;
using testing::SampleInstallation;

// Sorted by name so that a copy and its catalogue give the same text even if their files store the
// rows in a different order.
constexpr const char* kLabos = "SELECT [Nom Labo], [Adresse Labo] FROM Labos ORDER BY [Nom Labo]";

// Opened read-only because the catalogue itself is dumped too, between the moment its facts are
// taken and the moment they are compared.
std::string DumpLabos(const std::string& path) {
  Database database = Engine::OpenDatabase(path, {.read_only = true}, "");
  return testing::DumpTable(database, kLabos);
}

TEST(DryRunCopyTest, HoldsTheCatalogueElsewhereAndGoesAway) {
  SampleInstallation sample;
  const auto before = FactsOf(sample.CataloguePath());
  std::string folder;
  {
    DryRunCopy copy(sample.CataloguePath(), "");
    // Noted while the copy is alive: after the inner scope there is no object left to ask which
    // folder should have vanished.
    folder = fs::path(copy.Path()).parent_path().string();
    EXPECT_NE(folder, fs::path(sample.CataloguePath()).parent_path().string());
    EXPECT_EQ(DumpLabos(copy.Path()), DumpLabos(sample.CataloguePath()));
    EXPECT_FALSE(DumpLabos(copy.Path()).empty());
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(FactsOf(sample.CataloguePath()) == before);
}

// A catalogue whose name leaves no room for a journal's: the trial's copy
// has a short name of its own, so that the stages can write it.
TEST(DryRunCopyTest, ALongCatalogueNameLeavesRoomForTheCopysJournal) {
  SampleInstallation sample;
  // The name takes 1 + 250 + 4 = 255 bytes, the usual limit for one file name, so adding the 8
  // bytes of "-journal" would give 263.
  const std::string catalogue =
      (fs::path(sample.CataloguePath()).parent_path() / ("K" + std::string(250, 'a') + ".mdb"))
          .string();
  fs::copy_file(sample.CataloguePath(), catalogue);
  const auto before = FactsOf(catalogue);
  DryRunCopy copy(catalogue, "");
  EXPECT_EQ(fs::path(copy.Path()).filename(), "Kalimo.mdb");
  RecordingUi ui;
  EXPECT_TRUE(RunSchemaUpgrade(ui, copy.Path(), "")) << ::testing::PrintToString(ui.Transcript());
  EXPECT_EQ(DumpLabos(copy.Path()), DumpLabos(catalogue));
  EXPECT_TRUE(FactsOf(catalogue) == before);
}

TEST(DryRunCopyTest, InterruptedProgramLeavesNoCopyBehind) {
  SampleInstallation sample;
  // Through this pipe the child sends its folder's name, ended by a newline. The parent's read
  // blocks until then, so the signal can't arrive before the copy exists.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DryRunCopy copy(sample.CataloguePath(), "");
    const std::string folder = fs::path(copy.Path()).parent_path().string() + "\n";
    // _exit ends the child without running the test runner's exit handlers or the destructors of
    // objects inherited from the parent, such as the sample.
    if (write(ready[1], folder.data(), folder.size()) < 0) _exit(2);
    // The child never leaves this scope, so the copy's destructor doesn't run; the folder has to
    // be removed on the way out of the signal.
    for (;;) pause();
  }
  // While the parent held its own write end open, a child that died early would never give end of
  // file, and the loop below would wait forever.
  close(ready[1]);
  std::string folder;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') folder += c;
  close(ready[0]);
  ASSERT_TRUE(fs::exists(folder)) << folder;

  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  // The child must still die of SIGINT itself, not exit with a code, so that whoever started it
  // can tell an interruption from an ordinary end.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_FALSE(fs::exists(folder)) << folder;
}

}  // namespace
}  // namespace kalimo
