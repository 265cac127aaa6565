// A host installation in a temporary folder for the data update tests: an
// empty catalogue as the schema upgrade leaves it (one Systeme row, LastUpdate
// 33), an empty release database beside the tool, and Kalimo.ini pointing to
// the catalogue. A test fills the databases, runs the data update and reads
// back what the person saw and what the catalogue holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingUi.h"
#include "TempDir.h"
#include "TestDatabases.h"
#include "catalogue/Database.h"
#include "dataupdate/DataUpdate.h"
#include "dataupdate/DataUpdateRun.h"
#include "dataupdate/Sections.h"

namespace kalimo::testing {

class DataUpdateTest : public ::testing::Test {
 public:
  DataUpdateTest();

  // The databases, open for filling until Run().
  Database& Catalogue() { return *catalogue_; }
  Database& Release() { return *release_; }

  // Closes both databases and runs the data update with `password`.
  bool Run(const std::string& password = "");
  // See DataUpdateContext: Run() takes the fast paths, chunks and windows of these.
  bool fast_paths = true;
  std::size_t rows_per_chunk = kRowsPerChunk;
  std::size_t rows_per_window = kRowsPerWindow;
  std::uint64_t sort_whole_from_bytes = kSortWholeFromBytes;
  // Runs as Run() does; the number of the engine error that ends the data
  // update, 0 when it ends without one.
  int RunEndingError(const std::string& password = "");
  // Closes both databases and runs one section by itself on them, unguarded,
  // with the root-2 flag false.
  SectionEnd RunSectionAlone(SectionEnd (*section)(DataUpdateRun&));
  // Runs one section by itself as the frame does, after a section that left
  // the run in `left_mode`; its account goes to account_.
  SectionEnd RunSectionAlone(const Section& section, ErrorMode left_mode);

  // A query on the catalogue after the run, dumped as one string.
  std::string Dump(const std::string& sql, const std::string& password = "");
  // The catalogue's Systeme.LastUpdate.
  std::string LastUpdate(const std::string& password = "");

  // The transcript lines that start with one of the prefixes.
  std::vector<std::string> Seen(std::initializer_list<std::string_view> prefixes) const {
    return ui_.Lines(prefixes);
  }
  // The status label events ("label ..." and "repaint ...") in order.
  std::vector<std::string> Labels() const { return ui_.Lines({"label", "repaint"}); }

  TempDir dir_;
  RecordingUi ui_;
  std::string tool_directory_;
  std::string release_path_;
  std::string catalogue_path_;
  std::string ini_path_;
  std::optional<Database> catalogue_;
  std::optional<Database> release_;
  // The account of the last Run().
  RunAccount account_;
};

// A second installation inside a test, for loops over cases.
struct FreshInstallation : DataUpdateTest {
  void TestBody() override {}
};

// The captions of the twelve sections, in run order.
extern const std::vector<std::string> kSectionCaptions;

}  // namespace kalimo::testing
