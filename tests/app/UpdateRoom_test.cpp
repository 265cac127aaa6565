// Room on the catalogue's disk for the update's growth and journal, checked
// before the first write: a small disk (tmpfs) that holds the catalogue and
// its copy but not the update is refused, naming the folder, the room needed
// and the room left, the catalogue untouched; one with that room completes.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FileFacts.h"
#include "IntegrityCheck.h"
#include "SampleInstallationFixture.h"
#include "SampleRun.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "safeguard/UpdateRoom.h"

namespace kalimo::testing {
namespace {

constexpr std::uintmax_t kSlack = 1 << 20;  // the copy's record, the file system's own

// The sample's catalogue moved to `disk`, Kalimo.ini naming it there.
std::string MoveCatalogue(const SampleInstallation& sample, const SmallDisk& disk) {
  const std::string catalogue = disk.File("Kalimo.mdb");
  std::filesystem::copy_file(sample.CataloguePath(), catalogue);
  WriteTextFile(sample.IniPath(), "[Files]\nKalimo Directory=" + sample.HostDirectory() +
                                      "\nDataBase=" + catalogue + "\n");
  return catalogue;
}

TEST(UpdateRoom, ADiskWithoutRoomForTheUpdateIsRefusedBeforeWritingAndOneWithItCompletes) {
  SampleInstallation probe;
  const std::uintmax_t catalogue = std::filesystem::file_size(probe.CataloguePath());
  const std::uintmax_t needed = UpdateRoomNeeded(std::filesystem::file_size(probe.ReleasePath()));
  struct Case {
    std::uintmax_t disk;
    bool completes;
  };
  // The catalogue and its copy, then a little, half the update's need, all of it.
  const Case cases[] = {{2 * catalogue + kSlack, false},
                        {2 * catalogue + kSlack + needed / 2, false},
                        {2 * catalogue + kSlack + needed + kSlack, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("disk of " + std::to_string(c.disk) + " bytes");
    SmallDisk disk(c.disk);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    SampleInstallation sample;
    const std::string path = MoveCatalogue(sample, disk);
    const FileFacts before = FactsOf(path);
    const SampleRun run = RunOnSample(sample);
    if (c.completes) {
      EXPECT_EQ(run.outcome, Outcome::kCompleted) << run.Shown();
      EXPECT_EQ(IntegrityCheck(path), "ok");
      continue;
    }
    EXPECT_EQ(run.outcome, Outcome::kFailed);
    EXPECT_EQ(run.report.end, RunEnd::kRefused);
    ASSERT_EQ(run.messages.size(), 1u) << run.Shown();
    const std::string& shown = run.messages[0];
    EXPECT_NE(shown.find("dans le dossier " + disk.File("").substr(0, disk.File("").size() - 1)),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("il faut " + std::to_string((needed + 1023) / 1024) + " Ko, il reste "),
              std::string::npos)
        << shown;
    EXPECT_TRUE(FactsOf(path) == before) << shown;
  }
}

}  // namespace
}  // namespace kalimo::testing
