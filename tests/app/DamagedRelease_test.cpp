// Releases damaged on their way, as a transfer would leave them: a few bytes
// changed anywhere past the header, or one letter inside a text value. With
// the checksum file beside the release each is refused before anything is
// written, naming that file; without it, whatever SQLite's own check finds
// damaged is refused before anything is written too. The catalogue keeps its
// bytes either way.
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "FileFacts.h"
#include "IntegrityCheck.h"
#include "SampleInstallationFixture.h"
#include "SampleRun.h"
#include "catalogue/Engine.h"
#include "safeguard/ReleaseChecksum.h"

namespace kalimo::testing {
namespace {

constexpr int kSeeds = 30;
constexpr std::size_t kHeaderBytes = 100;

// Three bytes past the header changed to other values, chosen by `seed`.
void ChangeBytes(const std::string& path, unsigned seed) {
  std::string bytes = ReadBytes(path);
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> place(kHeaderBytes, bytes.size() - 1);
  std::uniform_int_distribution<int> offset(1, 255);
  for (int i = 0; i < 3; ++i) {
    char& byte = bytes[place(random)];
    byte = static_cast<char>(static_cast<unsigned char>(byte) + offset(random));
  }
  WriteBytes(path, bytes);
}

// SQLite's quick check of the file finds damage.
bool QuickCheckFindsDamage(const std::string& path) {
  try {
    Database release = Engine::OpenDatabase(path, {.untrusted = true}, Engine::ConnectString(""));
    return !release.QuickCheck().empty();
  } catch (const EngineError&) {
    return true;
  }
}

void ExpectRefusedUntouched(const SampleInstallation& sample, const FileFacts& before,
                            const std::string& named) {
  const SampleRun run = RunOnSample(sample);
  EXPECT_EQ(run.outcome, Outcome::kFailed);
  EXPECT_EQ(run.report.end, RunEnd::kRefused);
  ASSERT_FALSE(run.messages.empty());
  EXPECT_NE(run.messages.front().find(named), std::string::npos) << run.Shown();
  EXPECT_TRUE(FactsOf(sample.CataloguePath()) == before) << run.Shown();
}

TEST(DamagedRelease, WithItsChecksumFileIsRefusedBeforeAnyWriteNamingTheFile) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SampleInstallation sample;
    ASSERT_TRUE(std::filesystem::exists(ChecksumFilePath(sample.ReleasePath())));
    const FileFacts before = FactsOf(sample.CataloguePath());
    ChangeBytes(sample.ReleasePath(), seed);
    ExpectRefusedUntouched(sample, before, ChecksumFilePath(sample.ReleasePath()));
  }
}

TEST(DamagedRelease, ALetterChangedInsideAValueIsRefusedByItsChecksumFile) {
  SampleInstallation sample;
  const FileFacts before = FactsOf(sample.CataloguePath());
  std::string bytes = ReadBytes(sample.ReleasePath());
  const std::size_t at = bytes.find("Vertiges en se levant");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'v';
  WriteBytes(sample.ReleasePath(), bytes);
  ASSERT_FALSE(QuickCheckFindsDamage(sample.ReleasePath())) << "no database check sees it";
  ExpectRefusedUntouched(sample, before, ChecksumFilePath(sample.ReleasePath()));
}

TEST(DamagedRelease, WithoutAChecksumFileWhatSqliteFindsDamagedIsRefusedBeforeAnyWrite) {
  int damaged = 0;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SampleInstallation sample;
    std::filesystem::remove(ChecksumFilePath(sample.ReleasePath()));
    const FileFacts before = FactsOf(sample.CataloguePath());
    ChangeBytes(sample.ReleasePath(), seed);
    if (QuickCheckFindsDamage(sample.ReleasePath())) {
      ++damaged;
      const SampleRun run = RunOnSample(sample);
      EXPECT_EQ(run.outcome, Outcome::kFailed);
      EXPECT_EQ(run.report.end, RunEnd::kRefused) << run.Shown();
      EXPECT_TRUE(FactsOf(sample.CataloguePath()) == before) << run.Shown();
      continue;
    }
    // Damage no check can see (a byte of a value, or of free space): the run
    // ends as it may, the catalogue sound.
    const SampleRun run = RunOnSample(sample);
    if (run.outcome != Outcome::kCompleted) {
      EXPECT_TRUE(FactsOf(sample.CataloguePath()) == before) << run.Shown();
    }
    EXPECT_EQ(IntegrityCheck(sample.CataloguePath()), "ok");
  }
  EXPECT_GT(damaged, 0) << "no seed damaged the file's structure";
}

}  // namespace
}  // namespace kalimo::testing
