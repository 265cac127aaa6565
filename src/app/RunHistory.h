// The reports of the last runs, kept in the user's state folder so that a run
// started from the desktop menu leaves a trace once its window has closed:
// $XDG_STATE_HOME/kalimo-update/ (by default ~/.local/state/kalimo-update/),
// one JSON report (RunReport) a run, the newest twenty kept.
//
// Keeping a report is a courtesy to support, never a reason to stop a run:
// a folder that cannot be written is told on standard error by the front-end.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/RunReport.h"
#include "host/Env.h"

namespace kalimo {

inline constexpr std::size_t kReportsKept = 20;

// The folder of the kept reports; nothing when neither $XDG_STATE_HOME nor
// $HOME is an absolute path.
std::optional<std::string> HistoryFolder(const Env& env);

// Writes `report` whole into `folder` (made as needed) under a name that
// sorts by time, then removes the oldest reports beyond kReportsKept. Other
// files of the folder are left alone. Throws std::system_error.
void KeepReport(const std::string& folder, const RunReport& report);

// A kept report as the history lists it: the report read back, and its file.
struct KeptReport : ReportReadBack {
  std::string path;
};

// A kept report's fields in French, as the history shows them.
std::string LocalDateText(std::optional<std::time_t> moment);
std::string TaskText(const std::string& task);
std::string OutcomeText(const std::string& outcome);
// "33 → 34", "— → 34": the catalogue's release before and after the run.
std::string CatalogueReleasesText(const KeptReport& kept);
// A kept field on one line: its line breaks shown escaped, as "\x0a".
std::string OneLine(const std::string& text);
// A kept reason (a box's text) on one line: its line breaks become blanks.
std::string ReasonLine(const std::string& text);

// The kept reports, newest first; a file that is not a report is passed over.
std::vector<KeptReport> KeptReports(const std::string& folder);

// The kept reports, and the files of a report's name passed over: larger than
// any report (only kReportBytesAtMost of each is read) or not a report.
struct History {
  std::vector<KeptReport> reports;  // newest first
  std::vector<std::string> passed_over;
};
History ReadHistory(const std::string& folder);

// What --history prints: where the reports are, then one line a run, newest
// first (when it started, task, outcome, the catalogue's release before and
// after, catalogue, each on its line whatever it holds; under a run that did
// not succeed its reason), then the files passed over.
std::string HistoryText(const std::optional<std::string>& folder);

// The last run in one line for the windows, or that none was kept; the files
// passed over are counted after it.
std::string LastRunText(const std::optional<std::string>& folder);

// The line on standard error when a report could not be kept.
std::string ReportNotKeptText(const std::string& folder, const std::string& reason);

}  // namespace kalimo
