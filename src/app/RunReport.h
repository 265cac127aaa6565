// The report of a run that --report writes: the release, the catalogue, when
// the run started and ended, how it ended, and its account, as JSON; and the
// same JSON read back for the history. This file owns the report's keys.
//
// The format is documented in docs/user.md ("The report of a run"); a field
// added later never changes the meaning of one already there.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "dataupdate/RunAccount.h"

namespace kalimo {

// How the run ended, as the report tells it.
enum class RunEnd {
  kSucceeded,  // "Installation terminée" (or the trial's end)
  kFailed,     // a stage failed; the catalogue may hold part of the update
  kCancelled,  // the person cancelled before the start
  kRefused,    // a check refused the run before anything was written
};

enum class RunTask { kUpdate, kDryRun, kRestore };

struct RunReport {
  using Clock = std::chrono::system_clock;

  std::int16_t release = 0;
  RunTask task = RunTask::kUpdate;
  std::string catalogue_path;  // the catalogue, never the trial's temporary copy
  std::optional<Clock::time_point> started;
  std::optional<Clock::time_point> ended;
  RunEnd end = RunEnd::kRefused;
  // The engine error that ended the run, when one did.
  std::optional<int> error_number;
  std::string error_description;
  // The message of the check that refused the run before anything was
  // written (a release of the wrong shape, say); empty when none did.
  std::string refusal;
  // The text of the first box that told why the run did not succeed, for
  // every refusal and failure; empty when it succeeded or was cancelled.
  std::string reason;
  // Systeme.LastUpdate of the catalogue when the run took hold of it and when
  // it ended; nothing when it was not read or holds no release.
  std::optional<std::int32_t> catalogue_release_before;
  std::optional<std::int32_t> catalogue_release_after;
  RunAccount account;
  // The older copies of the catalogue the backup deleted (Backup.h).
  std::vector<std::string> copies_deleted;
  // A setting of kalimo-update.ini not understood, each named as it was shown.
  std::vector<std::string> settings_not_understood;
};

// A moment as ISO 8601 in UTC to the second: 2026-12-17T09:05:59Z.
std::string IsoUtcText(RunReport::Clock::time_point moment);

// The report as JSON text (UTF-8; a byte that is not UTF-8 is written as U+FFFD).
std::string ReportJson(const RunReport& report);

// True when `text` is a report this tool wrote: a JSON object with the
// report's own integer "format" and its "task" and "outcome" texts.
bool IsReportJson(const std::string& text);

// A report as read back from its JSON. The task and the outcome keep the
// words the JSON gives them ("update", "succeeded"), which a report of a
// later version may extend; what is missing stays empty, 0 or nothing.
struct ReportReadBack {
  std::optional<std::time_t> started;  // else when it ended; none when unknown
  std::string task;                    // "update", "dry-run", "restore"
  std::string outcome;                 // "succeeded", "failed", "cancelled", "refused"
  int release = 0;
  std::string catalogue;
  std::string reason;  // why it did not succeed (else the refusal); empty when unknown or none
  std::optional<int> catalogue_release_before;
  std::optional<int> catalogue_release_after;
  // The counts of each table, the refused rows kept in detail and the named rows.
  RunAccount account;
};

// `text` read as a report; nothing when it is not a JSON object with an "outcome".
std::optional<ReportReadBack> ReadReportJson(const std::string& text);

// The key of a list of named rows under the report's "changes".
const char* ReportChangeKey(NamedChange change);

}  // namespace kalimo
