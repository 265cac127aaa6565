// The report of a run as --report writes it: JSON read back with the same
// library, and the file written whole or not at all.
#include "app/RunReport.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "app/ReportFile.h"

namespace kalimo {
namespace {

using nlohmann::json;
using testing::TempDir;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RunReport::Clock::time_point At(std::int64_t seconds) {
  return RunReport::Clock::time_point(std::chrono::seconds(seconds));
}

RunReport FailedReport() {
  RunReport report;
  report.release = 34;
  report.task = RunTask::kUpdate;
  report.catalogue_path = "/srv/kalimo/Kalimo.mdb";
  report.started = At(1797500000);
  report.ended = At(1797500063);
  report.end = RunEnd::kFailed;
  report.error_number = 3163;
  report.error_description = "Le champ est trop petit.";
  report.reason = "Erreur No 3163   Le champ est trop petit.";
  report.catalogue_release_before = 33;
  report.catalogue_release_after = 33;
  TableCounts& laboratories = report.account.Counts("Mise à jour des labos", "Labos");
  laboratories.read = 4;
  laboratories.added = 1;
  laboratories.changed = 2;
  laboratories.passed_over = 1;
  TableCounts& roots = report.account.Counts("Mise à jour des labos", "Root");
  roots.refused = 1;
  report.account.Refuse(roots, "Null", "", 94, "Utilisation incorrecte de Null.");
  report.account.Name(NamedChange::kRemedyAdded, "Arnica montana");
  report.account.Name(NamedChange::kRemedyRenamedOrMoved, "Sulfur (groupe 1 → 7)");
  report.account.Fail(RunFailure{.section = "Mise à jour des remèdes",
                                 .table = "Remedes",
                                 .key = "12",
                                 .field = "Nom Remede",
                                 .value = "Arnica \xff",  // not UTF-8: the report stays valid JSON
                                 .number = 3163,
                                 .description = "Le champ est trop petit."});
  return report;
}

TEST(RunReportTest, JsonReadsBackWithEveryField) {
  const json report = json::parse(ReportJson(FailedReport()));

  EXPECT_EQ(report["format"], 1);
  EXPECT_EQ(report["release"], 34);
  EXPECT_EQ(report["task"], "update");
  EXPECT_EQ(report["catalogue"], "/srv/kalimo/Kalimo.mdb");
  EXPECT_EQ(report["started"], "2026-12-17T09:33:20Z");
  EXPECT_EQ(report["ended"], "2026-12-17T09:34:23Z");
  EXPECT_EQ(report["outcome"], "failed");
  EXPECT_EQ(report["error"], (json{{"number", 3163}, {"description", "Le champ est trop petit."}}));
  ASSERT_EQ(report["tables"].size(), 2u);
  EXPECT_EQ(report["tables"][0], (json{{"section", "Mise à jour des labos"},
                                       {"table", "Labos"},
                                       {"read", 4},
                                       {"added", 1},
                                       {"changed", 2},
                                       {"unchanged", 0},
                                       {"refused", 0},
                                       {"passed_over", 1},
                                       {"deleted", 0}}));
  EXPECT_EQ(report["tables"][1]["refused"], 1);
  EXPECT_EQ(report["refusals"],
            json::parse(R"([{"section": "Mise à jour des labos", "table": "Root", "key": "Null",
                             "field": "", "error": {"number": 94,
                             "description": "Utilisation incorrecte de Null."}}])"));
  EXPECT_EQ(report["refusals_not_detailed"], 0);
  // Every list of names, an empty one too.
  EXPECT_EQ(report["changes"], json::parse(R"j({
      "remedies_added": {"count": 1, "names": ["Arnica montana"]},
      "remedies_withdrawn": {"count": 0, "names": []},
      "remedies_renamed_or_moved": {"count": 1, "names": ["Sulfur (groupe 1 → 7)"]},
      "symptoms_added": {"count": 0, "names": []}})j"));
  EXPECT_EQ(report["failure"]["table"], "Remedes");
  EXPECT_EQ(report["failure"]["key"], "12");
  EXPECT_EQ(report["failure"]["field"], "Nom Remede");
  EXPECT_EQ(report["failure"]["value"], "Arnica \xef\xbf\xbd");
  EXPECT_EQ(report["failure"]["error"]["number"], 3163);
  EXPECT_EQ(report["reason"], "Erreur No 3163   Le champ est trop petit.");
  EXPECT_TRUE(report["refusal"].is_null());
  EXPECT_EQ(report["catalogue_release_before"], 33);
  EXPECT_EQ(report["catalogue_release_after"], 33);
}

TEST(RunReportTest, EachEndAndTaskHasItsName) {
  struct Case {
    RunEnd end;
    RunTask task;
    const char* outcome;
    const char* task_name;
  };
  for (const Case& c : {Case{RunEnd::kSucceeded, RunTask::kDryRun, "succeeded", "dry-run"},
                        Case{RunEnd::kCancelled, RunTask::kUpdate, "cancelled", "update"},
                        Case{RunEnd::kRefused, RunTask::kRestore, "refused", "restore"}}) {
    RunReport report;
    report.end = c.end;
    report.task = c.task;
    const json read = json::parse(ReportJson(report));
    EXPECT_EQ(read["outcome"], c.outcome);
    EXPECT_EQ(read["task"], c.task_name);
    // Nothing ran: no times, no error, an empty account.
    EXPECT_TRUE(read["started"].is_null());
    EXPECT_TRUE(read["error"].is_null());
    EXPECT_TRUE(read["failure"].is_null());
    EXPECT_TRUE(read["reason"].is_null());
    EXPECT_TRUE(read["catalogue_release_before"].is_null());
    EXPECT_EQ(read["tables"], json::array());
  }
}

TEST(RunReportTest, MomentsAreUtcToTheSecond) {
  EXPECT_EQ(IsoUtcText(At(0)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(IsoUtcText(At(951782400) + std::chrono::milliseconds(999)), "2000-02-29T00:00:00Z");
}

TEST(ReportFileTest, WritesTheWholeTextWithNothingLeftBeside) {
  TempDir dir;
  const std::string path = dir.File("compte-rendu.json");
  WriteFileWhole(path, "{}\n");
  WriteFileWhole(path, "[1, 2]\n");  // over the former report

  EXPECT_EQ(ReadText(path), "[1, 2]\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

// A name that fills a file name leaves no room for a suffix: its temporary
// name is cut short, not refused as too long.
TEST(ReportFileTest, ANameOfAnyLengthTakesTheReport) {
  TempDir dir;
  std::string accented(131, 'r');
  for (int i = 0; i < 60; ++i) accented += "é";  // cut short inside a letter of two bytes
  for (const std::string& name : {std::string(255, 'r'), std::string(241, 'r') + ".json", accented}) {
    const std::string path = dir.File(name);
    WriteFileWhole(path, "{}\n");
    EXPECT_EQ(ReadText(path), "{}\n") << name.size();
    std::filesystem::remove(path);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST(ReportFileTest, OnlyANewNameAnEmptyFileOrAFormerReportMayTakeAReport) {
  TempDir dir;
  RunReport report;
  testing::WriteTextFile(dir.File("former.json"), "\n" + ReportJson(report));
  testing::WriteTextFile(dir.File("Kalimo.mdb.avant-34.info"),
                         "{\"source\": \"/h/Kalimo.mdb\", \"release\": 33, \"size\": 8192, "
                         "\"checksum\": \"ab\", \"made\": 1797000000, \"program_version\": "
                         "\"1.0\", \"original\": true}\n");
  testing::WriteTextFile(dir.File("format-only.json"), "{\"format\": 1}\n");
  testing::WriteTextFile(dir.File("huge.json"),
                         ReportJson(report) + std::string(kReportBytesAtMost, ' '));
  testing::WriteTextFile(dir.File("empty.json"), "");
  testing::WriteTextFile(dir.File("Kalimo.mdb"), std::string("SQLite format 3\0", 16) + "pages");
  testing::WriteTextFile(dir.File("notes.txt"), "à garder\n");
  testing::WriteTextFile(dir.File("list.json"), "[1, 2]\n");
  std::filesystem::create_directory(dir.File("folder"));
  std::filesystem::create_symlink(dir.File("former.json"), dir.File("link.json"));
  struct Case {
    const char* name;
    bool may;
  };
  const Case cases[] = {
      {"absent.json", true}, {"former.json", true}, {"empty.json", true},
      {"Kalimo.mdb", false}, {"notes.txt", false},  {"list.json", false},
      {"folder", false},     {"link.json", false},
      {"Kalimo.mdb.avant-34.info", false}, {"format-only.json", false}, {"huge.json", false},
      // Nothing stands there: writing it fails later, with its own cause.
      {"absent/compte-rendu.json", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayHoldReport(dir.File(c.name)), c.may) << c.name;
  }
}

TEST(ReportFileTest, AFailureRaisesItsCauseAndLeavesWhatStoodThere) {
  TempDir dir;
  // A folder stands at the name: the rename fails after the text was written.
  std::filesystem::create_directory(dir.File("occupé"));
  try {
    WriteFileWhole(dir.File("occupé"), "{}\n");
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::is_a_directory);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("occupé")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  try {
    WriteFileWhole(dir.File("absent/compte-rendu.json"), "{}\n");
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
}

}  // namespace
}  // namespace kalimo
