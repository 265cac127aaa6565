// A full temporary folder ($TMPDIR on a small disk) during an update: the
// engine's temporary files go to the catalogue's folder and the links sorted
// whole fall back to the windows' way, so every run completes with the
// catalogue a run with room gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ChildProcess.h"
#include "IntegrityCheck.h"
#include "SampleInstallationFixture.h"
#include "SmallDisk.h"
#include "TableDump.h"
#include "catalogue/Engine.h"

namespace kalimo::testing {
namespace {

// The rows of the tables an interrupted update leaves short, and the stamp.
std::string Counts(const std::string &catalogue) {
  Database db = Engine::OpenDatabase(catalogue, {.read_only = true}, Engine::ConnectString(""));
  return DumpTable(db,
                   "SELECT (SELECT count(*) FROM Symptomes), "
                   "(SELECT count(*) FROM [Liens Remede-Symptome]), "
                   "(SELECT count(*) FROM [Liens Symp-Loc]), "
                   "(SELECT count(*) FROM [Liens Rem-Loc]), "
                   "(SELECT LastUpdate FROM Systeme)");
}

ProcessResult RunUpdate(const SampleInstallation &sample, const std::string &temporary_folder) {
  std::map<std::string, std::string> environment = CurrentEnvironment();
  environment["TMPDIR"] = temporary_folder;
  return RunProcess(KALIMO_UPDATE_BINARY,
                    {"--yes", "--ini", sample.IniPath(), "--release", sample.ReleasePath()},
                    environment);
}

TEST(TemporaryFolder, AFullTemporaryFolderNeverStopsTheUpdateHalfWay) {
  SmallDisk probe(4096);
  if (!probe.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  // Scale 10: links in windows, the engine sorting in a temporary file; scale
  // 60: an 18 MB catalogue, past the size from which the links are sorted
  // whole.
  for (const int scale : {10, 60}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    SampleInstallation reference_sample({.scale = scale});
    const ProcessResult reference = RunUpdate(reference_sample, ::testing::TempDir());
    ASSERT_EQ(reference.status, 0) << reference.out << reference.err;
    const std::string sound = Counts(reference_sample.CataloguePath());
    ASSERT_NE(sound.find("34"), std::string::npos) << sound;

    // Tiny: no file fits; small: part of the sorted links; enough: all of them.
    for (const std::uintmax_t size :
         {std::uintmax_t{4} << 10, std::uintmax_t{256} << 10, std::uintmax_t{64} << 20}) {
      SCOPED_TRACE("temporary folder of " + std::to_string(size) + " bytes");
      SmallDisk disk(size);
      ASSERT_TRUE(disk.Mounted());
      SampleInstallation sample({.scale = scale});
      const ProcessResult run = RunUpdate(sample, disk.File(""));
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(run.out.find("Espace insuffisant"), std::string::npos) << run.out;
      EXPECT_EQ(IntegrityCheck(sample.CataloguePath()), "ok");
      EXPECT_EQ(Counts(sample.CataloguePath()), sound);
    }
  }
}

}  // namespace
}  // namespace kalimo::testing
