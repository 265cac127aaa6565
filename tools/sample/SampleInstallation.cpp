/*
 * Builds the sample tree in a fixed order: folders, catalogue, release database, checksum file,
 * executable and last the ini file. One SampleReport ties the steps together: its paths are filled
 * in first, later steps write where it points, and row counts join it as each database is
 * finished. Each database is created, laid out, filled, counted and closed inside its own block,
 * so the two are not open together. A step that throws ends the run there, with the files already
 * written left in place.
 */
#include "sample/SampleInstallation.h"

#include <fstream>
#include <stdexcept>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "sample/ReferenceLayout.h"
#include "pe/PeImage.h"
#include "safeguard/ReleaseChecksum.h"
#include "sample/SampleContent.h"
#include "sample/TableWriter.h"

namespace kalimo::sample {
namespace {

namespace fs = std::filesystem;

// Asks the database for each count after the fill, so the report shows what was stored. Tables
// come in the order of LayoutTables, empty ones included with 0.
std::vector<TableRowCount> CountTables(Database& database, layout::Layout layout) {
  std::vector<TableRowCount> counts;
  for (const std::string& table : layout::LayoutTables(layout)) {
    counts.push_back({table, CountRows(database, table)});
  }
  return counts;
}

// The link tables' keys take rows out of order: a cache that holds the whole
// database keeps the one transaction from spilling pages to disk mid-way.
void UseLargeCache(Database& database) { database.Execute("PRAGMA cache_size = -262144"); }

void WriteIni(const fs::path& path, const SampleReport& report) {
  fs::create_directories(path.parent_path());
  // Binary mode keeps each "\n" a single byte on Windows too.
  std::ofstream out(path, std::ios::binary);
  out << "[General]\n"
      << "Langue=FR\n"
      << "\n"
      << "[Files]\n"
      << "Kalimo Directory=" << report.host_directory.string() << "\n"
      << "DataBase=" << report.catalogue_path.string() << "\n";
  // The stream does not throw by default; a failed open also leaves it in a failed state, so this
  // one test covers both opening and writing.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

SampleReport WriteSampleInstallation(const fs::path& directory, const SampleOptions& options) {
  if (options.scale < 0) throw std::invalid_argument("scale must not be negative");
  // Gives the ini file its absolute paths. Normalising works on the text alone: "a/../b" run from
  // /w becomes /w/b, even if a does not exist.
  const fs::path root = fs::absolute(directory).lexically_normal();
  SampleReport report;
  report.ini_path = root / "config" / "Kalimoware" / "Kalimo.ini";
  report.host_directory = root / "host";
  report.exe_path = report.host_directory / "Kalimo.exe";
  report.catalogue_path = report.host_directory / "Kalimo.mdb";
  report.tool_directory = root / "tool";
  report.release_path = report.tool_directory / "KalimoUD.mdb";

  fs::create_directories(report.host_directory);
  fs::create_directories(report.tool_directory);

  {
    Database catalogue = Engine::CreateDatabase(report.catalogue_path.string(), options.password);
    // SQLite reads a negative cache_size as KiB, so 262144 means 256 MiB. The setting belongs to
    // the connection, hence the second call for the release.
    UseLargeCache(catalogue);
    layout::CreateLayout(catalogue, layout::Layout::kCatalogue33);
    FillCatalogue33(catalogue, options.scale);
    report.catalogue_rows = CountTables(catalogue, layout::Layout::kCatalogue33);
    catalogue.Close();
  }
  {
    Database release = Engine::CreateDatabase(report.release_path.string(), options.password);
    UseLargeCache(release);
    layout::CreateLayout(release, layout::Layout::kRelease34);
    FillRelease34(release, options.scale);
    report.release_rows = CountTables(release, layout::Layout::kRelease34);
    release.Close();
  }
  // Must follow the Close above, so that the checksum is taken from the finished file.
  WriteChecksumFile(report.release_path.string());

  pe::PeImageOptions exe;
  exe.file_version = std::array<std::uint16_t, 4>{kSampleExeVersion[0], kSampleExeVersion[1],
                                                  kSampleExeVersion[2], kSampleExeVersion[3]};
  pe::WritePeFile(report.exe_path.string(), exe);

  WriteIni(report.ini_path, report);
  return report;
}

}  // namespace kalimo::sample
