// The report of a run that --report writes: the release, the catalogue, when
// the run started and ended, how it ended, and its account, as JSON.
//
// The format is documented in docs/user.md ("The report of a run"); a field
// added later never changes the meaning of one already there.
#pragma once

#include <chrono>
#include <cstdint>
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

// The key of a list of named rows under the report's "changes".
const char* ReportChangeKey(NamedChange change);

}  // namespace kalimo
