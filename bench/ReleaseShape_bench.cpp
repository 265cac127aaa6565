// The release's shape check alone (its schema, the columns and indexes of
// each table the run reads), on sample releases of scale 10, 100 and 1000: its
// cost does not grow with the rows.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "catalogue/Engine.h"
#include "safeguard/ReleaseShape.h"
#include "sample/SampleInstallation.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// A sample installation of `scale`, made once for the whole run and removed at exit.
std::string ReleaseOfScale(int scale) {
  static std::map<int, std::string> releases;
  static struct Cleanup {
    std::map<int, std::string>* made;
    ~Cleanup() {
      std::error_code ignored;
      for (const auto& entry : *made) fs::remove_all(fs::path(entry.second).parent_path().parent_path(), ignored);
    }
  } cleanup{&releases};
  auto found = releases.find(scale);
  if (found != releases.end()) return found->second;
  std::string pattern = (fs::temp_directory_path() / "kalimo-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  sample::SampleOptions options;
  options.scale = scale;
  const sample::SampleReport report = sample::WriteSampleInstallation(pattern, options);
  return releases.emplace(scale, report.release_path.string()).first->second;
}

void BM_CheckReleaseShape(benchmark::State& state) {
  const std::string path = ReleaseOfScale(static_cast<int>(state.range(0)));
  Database release = Engine::OpenDatabase(path, {.untrusted = true}, "");
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckReleaseShape(release));
  }
  state.counters["release_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}
// Scale 1000 writes about 1.4 GB of sample first: a few minutes.
BENCHMARK(BM_CheckReleaseShape)->ArgName("scale")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalimo
