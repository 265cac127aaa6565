// Damaged files of the installation: the release database, the catalogue,
// Kalimo.ini and Kalimo.exe, cut short or with bytes changed. Whatever the
// damage, the update ends with a message of its own (or, when the damage
// touches nothing it reads, completes): never a crash, never a hang. Each run
// happens in a child process watched by a deadline.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FailingVfs.h"
#include "SampleInstallationFixture.h"
#include "SampleRun.h"

namespace kalimo::testing {
namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// How a child's run ended, as the parent saw it.
struct ChildRun {
  std::string ending;  // "completed", "failed", "waiting", or what went wrong
  std::string shown;   // the message boxes, one a line
};

// The update on the sample, described on lines: how it ended, then the
// messages; run in a child.
std::string RunAndDescribe(const SampleInstallation& sample) {
  const SampleRun run = RunOnSample(sample);
  switch (run.outcome) {
    case Outcome::kCompleted: return "completed\n" + run.Shown();
    case Outcome::kFailed: return "failed\n" + run.Shown();
    case Outcome::kWaiting: return "waiting\n" + run.Shown();
    case Outcome::kCancelled: return "cancelled\n" + run.Shown();
  }
  return "";
}

ChildRun RunInChild(const SampleInstallation& sample) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {"no pipe", ""};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const std::string report = RunAndDescribe(sample);
    const ssize_t written = write(pipe_fds[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  close(pipe_fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(pipe_fds[0]);
    return {"hung", ""};
  }
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  close(pipe_fds[0]);
  if (WIFSIGNALED(status)) return {"killed by signal " + std::to_string(WTERMSIG(status)), ""};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"exit " + std::to_string(WEXITSTATUS(status)), ""};
  const size_t end = report.find('\n');
  return {report.substr(0, end), end == std::string::npos ? "" : report.substr(end + 1)};
}

struct Damage {
  std::string name;
  std::string (*apply)(const std::string& bytes, std::size_t at);
  std::size_t at;
};

std::string CutAt(const std::string& bytes, std::size_t at) { return bytes.substr(0, at); }
std::string FlipAt(const std::string& bytes, std::size_t at) {
  std::string out = bytes;
  out[at] = static_cast<char>(out[at] ^ 0x5A);
  return out;
}

// Cuts at the edges that matter (nothing, the header, pages) and halfway;
// flips in the header and at places drawn with a fixed seed.
std::vector<Damage> DamagesOf(std::size_t size, int flips) {
  std::vector<Damage> damages;
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{64}, std::size_t{100}, size / 2,
                         size - 1, size > 4096 ? size - 4096 : size / 3}) {
    if (at < size) damages.push_back({"cut at " + std::to_string(at), CutAt, at});
  }
  std::mt19937 random(20261217);
  std::vector<std::size_t> places = {0, 16, 18, 28, 56, 100, 105};
  for (int i = 0; i < flips; ++i) places.push_back(random() % size);
  for (std::size_t at : places) {
    if (at < size) damages.push_back({"byte flipped at " + std::to_string(at), FlipAt, at});
  }
  return damages;
}

enum class File { kRelease, kCatalogue, kIni, kExe };

std::string PathOf(const SampleInstallation& sample, File file) {
  switch (file) {
    case File::kRelease: return sample.ReleasePath();
    case File::kCatalogue: return sample.CataloguePath();
    case File::kIni: return sample.IniPath();
    case File::kExe: return sample.ExePath();
  }
  return {};
}

class CorruptFiles : public ::testing::TestWithParam<File> {};

TEST_P(CorruptFiles, EndWithAMessageOfTheirOwnNeverACrashOrAHang) {
  // Every file goes through the shim, which skips real syncs: these runs
  // need no durability, and the children inherit it.
  const FailingVfs no_syncs;
  const SampleInstallation pristine;
  const std::string original = ReadBytes(PathOf(pristine, GetParam()));
  ASSERT_FALSE(original.empty());
  int failed_runs = 0;
  for (const Damage& damage : DamagesOf(original.size(), 24)) {
    SCOPED_TRACE(damage.name);
    const SampleInstallation sample;
    WriteBytes(PathOf(sample, GetParam()), damage.apply(original, damage.at));
    const ChildRun run = RunInChild(sample);
    if (run.ending == "completed") {
      EXPECT_NE(run.shown.find("Installation terminée"), std::string::npos) << run.shown;
      continue;
    }
    ++failed_runs;
    ASSERT_EQ(run.ending, "failed") << run.shown;
    EXPECT_FALSE(run.shown.empty());
    // The engine's catch-all error says nothing to the person.
    EXPECT_EQ(run.shown.find("Erreur réservée"), std::string::npos) << run.shown;
  }
  EXPECT_GT(failed_runs, 0) << "no damage was noticed: the cases test nothing";
}

INSTANTIATE_TEST_SUITE_P(EachFile, CorruptFiles,
                         ::testing::Values(File::kRelease, File::kCatalogue, File::kIni, File::kExe),
                         [](const ::testing::TestParamInfo<File>& info) {
                           switch (info.param) {
                             case File::kRelease: return std::string("ReleaseDatabase");
                             case File::kCatalogue: return std::string("Catalogue");
                             case File::kIni: return std::string("KalimoIni");
                             case File::kExe: return std::string("KalimoExe");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace kalimo::testing
