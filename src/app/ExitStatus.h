// The program's exit statuses. Each is listed in --help, in the user guide and
// in the manual page (a test reads all three).
#pragma once

namespace kalimo {

inline constexpr int kStatusCompleted = 0;   // "Installation terminée"
inline constexpr int kStatusFailed = 1;      // a failure or a refusal was shown
inline constexpr int kStatusUsageError = 2;  // decided before any window exists
inline constexpr int kStatusCancelled = 3;
// Completed, but the report asked for with --report could not be written.
inline constexpr int kStatusReportNotWritten = 4;
// Completed, but part of the standard output was lost (OutputLoss.h).
inline constexpr int kStatusOutputLost = 5;

inline constexpr int kExitStatuses[] = {kStatusCompleted,  kStatusFailed,
                                        kStatusUsageError, kStatusCancelled,
                                        kStatusReportNotWritten, kStatusOutputLost};

}  // namespace kalimo
