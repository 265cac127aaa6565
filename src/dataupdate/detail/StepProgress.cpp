/*
 * Keeps the progress counter of a merge step in the shared DataUpdateRun and shows it.
 * StartProgress must run before the step's first row: it reads the total and sets the counter to
 * 0. ShowProgress then adds one before showing, so the first row appears as 1.
 */
#include "dataupdate/detail/StepProgress.h"

#include <cstdint>
#include <limits>
#include <string>

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "ui/Ui.h"

namespace kalimo::detail {
namespace {

std::int32_t ReadCount(Database& release, const CountQuery& count) {
  Recordset counter = release.OpenRecordset(count.sql, RecordsetType::kSnapshot);
  const std::int64_t total = counter.Field(count.alias).AsInteger();
  counter.Close();
  // The field is read as 64 bits and the counter holds 32, so a total outside that range raises an
  // overflow error instead of being cut by the cast.
  if (total < std::numeric_limits<std::int32_t>::min() ||
      total > std::numeric_limits<std::int32_t>::max()) {
    throw EngineError(errors::kNumericOverflow);
  }
  return static_cast<std::int32_t>(total);
}

}  // namespace

void StartProgress(DataUpdateRun& run, const MergeStep& step) {
  if (step.count) {
    run.modes.Switch(step.outer_mode);
    // ReadCount throws before the assignment, so a failed count leaves row_total as it was.
    run.modes.Step([&] { run.row_total = ReadCount(run.release, *step.count); });
  }
  switch (step.progress) {
    case Progress::kRowCounter:
    case Progress::kRowCounterAndWindow:
    case Progress::kProfileNumber:
      run.row_number = 0;
      break;
    case Progress::kNone:
      break;
  }
}

void ShowProgress(DataUpdateRun& run, Progress progress) {
  switch (progress) {
    case Progress::kRowCounter:
    case Progress::kRowCounterAndWindow:
      ++run.row_number;
      run.ui.ShowRowCounter(run.row_number, run.row_total);
      if (progress == Progress::kRowCounterAndWindow) {
        run.ui.RepaintWindow();
        run.ui.ProcessPendingEvents();
      }
      break;
    case Progress::kProfileNumber:
      ++run.row_number;
      run.ui.SetLabel(Label::kStatus2, "Profil N° " + std::to_string(run.row_number));
      run.ui.RepaintLabel(Label::kStatus2);
      break;
    case Progress::kNone:
      break;
  }
}

}  // namespace kalimo::detail
