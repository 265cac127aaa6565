/*
 * Builds a throw-away installation on disk and hands its two databases to a test, open for
 * filling. Both start as copies of files made on first use in the process. The runners drop the
 * open handles before the code under test opens the files by path, so after a run the catalogue is
 * read through Dump, which opens it afresh. Paths, options and the recording UI are members, so a
 * test can change them up to the moment it starts the run.
 */
#include "DataUpdateFixture.h"

#include <filesystem>
#include <utility>

#include "TableDump.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"

namespace kalimo::testing {

// The position counts: section n has the caption at n - 1, and the tests index it that way.
const std::vector<std::string> kSectionCaptions = {
    "Mise à jour des labos",
    "Mise à jour des remèdes",
    "Mise à jour des questions et symptômes",
    "Mise à jour des liens entre remèdes et symptômes",
    "Mise à jour des terrains",
    "Mise à jour des liens entre symptômes et terrains",
    "Mise à jour des liens entre terrains et remèdes",
    "Mise à jour des points d'acupuncture",
    "Mise à jour des photos",
    "Rangement des remèdes",
    "Profils de Nutrithérapie",
    "Suppression de remèdes périmés",
};

namespace {

// The empty catalogue and release every test starts from, made once per
// process: copying two files costs far less than making every table.
struct EmptyDatabases {
  // The members below are initialised before this body runs, so both paths are ready here. `made`
  // goes out of scope at the end, before a test copies the file.
  EmptyDatabases() {
    Database made = MakeCatalogue(catalogue.string(), layout::Layout::kCatalogue34);
    InsertRow(made, tables::kSysteme, {{fields::kLastRemede, 0}, {fields::kLastUpdate, 33}});
    MakeRelease(release.string());
  }
  // Has to stay ahead of the two paths, which are computed from it in declaration order.
  TempDir dir;
  std::filesystem::path catalogue = dir.path() / "Kalimo.mdb";
  std::filesystem::path release = dir.path() / "KalimoUD.mdb";
};

const EmptyDatabases& Empty() {
  static const EmptyDatabases empty;
  return empty;
}

}  // namespace

DataUpdateTest::DataUpdateTest() {
  tool_directory_ = (dir_.path() / "tool").string();
  release_path_ = tool_directory_ + "/KalimoUD.mdb";
  catalogue_path_ = (dir_.path() / "host" / "Kalimo.mdb").string();
  ini_path_ = (dir_.path() / "config" / "Kalimo.ini").string();
  std::filesystem::create_directories(dir_.path() / "tool");
  std::filesystem::create_directories(dir_.path() / "host");
  WriteTextFile(ini_path_, "[Files]\nKalimo Directory=" + (dir_.path() / "host").string() +
                               "\nDataBase=" + catalogue_path_ + "\n");
  // The copies come before the openings below, so what a test writes stays in its own files.
  std::filesystem::copy_file(Empty().catalogue, catalogue_path_);
  std::filesystem::copy_file(Empty().release, release_path_);
  catalogue_.emplace(Engine::OpenDatabase(catalogue_path_, {}, Engine::ConnectString("")));
  release_.emplace(Engine::OpenDatabase(release_path_, {}, Engine::ConnectString("")));
}

bool DataUpdateTest::Run(const std::string& password) {
  // Both handles are empty on a second run, hence the checks. After this, Catalogue() and
  // Release() must not be called, since they dereference the optionals.
  if (catalogue_) catalogue_->Close();
  if (release_) release_->Close();
  catalogue_.reset();
  release_.reset();
  DataUpdateContext context{ui_, catalogue_path_, release_path_, password};
  context.ini_file_path = ini_path_;
  account_ = RunAccount{};  // each run its own account
  context.account = &account_;
  context.fast_paths = fast_paths;
  context.tuning.rows_per_chunk = rows_per_chunk;
  context.tuning.rows_per_window = rows_per_window;
  context.tuning.sort_whole_from_bytes = sort_whole_from_bytes;
  return RunDataUpdate(context);
}

// A run that returns false also gives 0 here, and an exception of another type passes through.
int DataUpdateTest::RunEndingError(const std::string& password) {
  try {
    Run(password);
  } catch (const EngineError& error) {
    return error.Number();
  }
  return 0;
}

SectionEnd DataUpdateTest::RunSectionAlone(SectionEnd (*section)(DataUpdateRun&)) {
  catalogue_.reset();
  release_.reset();
  Database catalogue = Engine::OpenDatabase(catalogue_path_, {}, "; pwd=");
  Database release = Engine::OpenDatabase(release_path_, {}, "; pwd=");
  ErrorModes modes;
  DataUpdateRun run{ui_, catalogue, release, modes};
  return section(run);
}

SectionEnd DataUpdateTest::RunSectionAlone(const Section& section, ErrorMode left_mode) {
  catalogue_.reset();
  release_.reset();
  Database catalogue = Engine::OpenDatabase(catalogue_path_, {}, "; pwd=");
  Database release = Engine::OpenDatabase(release_path_, {}, "; pwd=");
  ErrorModes modes(left_mode);
  DataUpdateRun run{ui_, catalogue, release, modes};
  const SectionEnd end = RunSection(run, section);
  // Reached only when the section returns; if it throws, account_ keeps its earlier content.
  account_ = std::move(run.account);
  return end;
}

std::string DataUpdateTest::Dump(const std::string& sql, const std::string& password) {
  Database catalogue =
      Engine::OpenDatabase(catalogue_path_, {}, Engine::ConnectString(password));
  return DumpTable(catalogue, sql);
}

// One row gives its value and a line end, such as "34\n"; a Systeme table without rows gives an
// empty string.
std::string DataUpdateTest::LastUpdate(const std::string& password) {
  return Dump("SELECT LastUpdate FROM Systeme", password);
}

}  // namespace kalimo::testing
