#include "dataupdate/MergeStep.h"

#include <limits>

#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

std::int32_t ReadCount(Database& release, const CountQuery& count) {
  Recordset counter = release.OpenRecordset(count.sql, RecordsetType::kSnapshot);
  const std::int64_t total = counter.Field(count.alias).AsInteger();
  counter.Close();
  if (total < std::numeric_limits<std::int32_t>::min() ||
      total > std::numeric_limits<std::int32_t>::max()) {
    throw EngineError(errors::kNumericOverflow);
  }
  return static_cast<std::int32_t>(total);
}

void ShowProgress(DataUpdateRun& run, Progress progress) {
  switch (progress) {
    case Progress::kRowCounter:
    case Progress::kRowCounterAndWindow:
      ++run.row_number;
      run.ui.SetLabel(Label::kStatus2, RowCounterText(run.row_number, run.row_total));
      run.ui.RepaintLabel(Label::kStatus2);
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

bool IsZeroKey(const Recordset& source, const std::string& field) {
  const Value key = source.Field(field);
  return !key.IsNull() && key.AsInteger() == 0;
}

// Locate, copy and Update of one source row, in the modes of `step.rows`.
void WriteRow(DataUpdateRun& run, const MergeStep& step, Recordset* target,
              const Recordset& source) {
  ErrorModes& modes = run.modes;
  switch (step.rows) {
    case RowHandling::kStepTolerantRows:
      modes.Switch(ErrorMode::kStepTolerant);
      break;
    case RowHandling::kUnguarded:
    case RowHandling::kCancelOnRejection:
    case RowHandling::kStepTolerantFields:
      break;
  }

  if (step.locate != LocateMode::kLookup && target == nullptr) {
    modes.Step([] { throw EngineError(errors::kObjectNotSet); });
    return;
  }
  std::optional<Recordset> keyed;
  Recordset* row = target;
  bool present = false;
  switch (step.locate) {
    case LocateMode::kSearch:
      modes.Step([&] { target->MoveFirst(); });
      // After a failed search NoMatch still tells of the one before: writing
      // then would change another row, so the row is left unwritten.
      if (!modes.Step([&] { target->FindFirst(step.criterion(source)); })) return;
      present = !target->NoMatch();
      break;
    case LocateMode::kLookup:
      modes.Step([&] {
        const Query query = step.keyed_query(source);
        keyed.emplace(run.catalogue.OpenRecordset(query.sql, RecordsetType::kDynaset,
                                                  query.parameters));
      });
      if (!keyed) return;  // step-tolerant: nothing to write through
      row = &*keyed;
      present = !keyed->Eof();
      break;
    case LocateMode::kInsertAlways:
      present = false;
      break;
  }

  bool write = true;
  switch (step.write) {
    case WriteMode::kAddOrUpdate:
      break;
    case WriteMode::kAddOnly:
      write = !present;
      break;
    case WriteMode::kUpdateOnly:
      write = present;
      break;
  }

  if (write) {
    modes.Step([&] {
      if (present) {
        row->Edit();
      } else {
        row->AddNew();
      }
    });
    bool fields_tolerant = false;
    for (const CopiedField& field : step.copied_fields) {
      switch (step.rows) {
        case RowHandling::kStepTolerantFields:
          if (!fields_tolerant && field.name != step.key_field) {
            modes.Switch(ErrorMode::kStepTolerant);
            fields_tolerant = true;
          }
          break;
        case RowHandling::kUnguarded:
        case RowHandling::kCancelOnRejection:
        case RowHandling::kStepTolerantRows:
          break;
      }
      modes.Step([&] { CopyField(*row, source, field); });
    }
    switch (step.rows) {
      case RowHandling::kUnguarded:
        modes.UpdateStep(*row);
        break;
      case RowHandling::kStepTolerantFields:
        modes.Switch(ErrorMode::kUnguarded);
        row->Update();
        break;
      case RowHandling::kCancelOnRejection:
        modes.Switch(ErrorMode::kStepTolerant);
        modes.UpdateStep(*row);
        if (modes.ErrorRecorded()) modes.Step([&] { row->CancelUpdate(); });
        break;
      case RowHandling::kStepTolerantRows:
        modes.UpdateStep(*row);
        if (modes.ErrorRecorded()) {
          modes.Step([&] { row->CancelUpdate(); });
          modes.Clear();
          if (step.on_rejected) step.on_rejected(run, *row, source);
        }
        break;
    }
  }
  if (keyed) modes.Step([&] { keyed->Close(); });
}

}  // namespace

std::int64_t KeyOf(const Recordset& source, const std::string& field) {
  return source.Field(field).AsInteger();
}

void CopyField(Recordset& target, const Recordset& source, const CopiedField& field) {
  const Value value = source.Field(field.name);
  if (!value.IsEmpty()) {
    target.SetField(field.name, value);
    return;
  }
  switch (field.when_empty) {
    case EmptyValue::kCopied:
      target.SetField(field.name, value);
      break;
    case EmptyValue::kNotWritten:
      break;
    case EmptyValue::kEmptyText:
      target.SetField(field.name, Value(std::string()));
      break;
    case EmptyValue::kZero:
      target.SetField(field.name, Value(0));
      break;
  }
}

StepEnd RunMergeStep(DataUpdateRun& run, const MergeStep& step) {
  ErrorModes& modes = run.modes;
  std::optional<Recordset> source;
  std::optional<Recordset> target;
  const bool opens_target = step.locate != LocateMode::kLookup;
  auto open_source = [&] {
    source.emplace(run.release.OpenRecordset(step.source_sql, RecordsetType::kSnapshot));
  };
  auto open_target = [&] {
    if (opens_target) {
      target.emplace(run.catalogue.OpenRecordset(step.target_sql, RecordsetType::kDynaset));
    }
  };
  auto open_both = [&] {
    if (step.target_opened_first) {
      open_target();
      open_source();
    } else {
      open_source();
      open_target();
    }
  };

  switch (step.openings) {
    case Openings::kUnguarded:
      modes.Switch(ErrorMode::kUnguarded);
      open_both();
      break;
    case Openings::kLeaveOutOnSourceFailure:
      modes.Switch(ErrorMode::kStepTolerant);
      if (!modes.Step(open_source)) {
        modes.Switch(step.outer_mode);
        return StepEnd::kLeftOut;
      }
      modes.Switch(step.outer_mode);
      modes.Step(open_target);
      break;
    case Openings::kLeaveOutOnFailure:
      modes.Switch(ErrorMode::kStepTolerant);
      if (!modes.Step(open_both)) {
        modes.Switch(step.outer_mode);
        return StepEnd::kLeftOut;
      }
      break;
    case Openings::kSkipToClosing:
      try {
        open_both();
      } catch (const EngineError&) {
        return StepEnd::kSkipToClosing;
      }
      break;
  }

  if (step.count) {
    modes.Switch(step.outer_mode);
    modes.Step([&] { run.row_total = ReadCount(run.release, *step.count); });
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

  Recordset& rows = *source;
  StepEnd end = StepEnd::kCompleted;
  while (!rows.Eof()) {
    ShowProgress(run, step.progress);
    Prerequisite decision = Prerequisite::kWriteRow;
    if (step.pass_over_zero_key && IsZeroKey(rows, step.key_field)) {
      decision = Prerequisite::kPassOver;
    } else if (step.prerequisite) {
      decision = step.prerequisite(run, rows);
    }
    switch (decision) {
      case Prerequisite::kWriteRow:
        WriteRow(run, step, target ? &*target : nullptr, rows);
        break;
      case Prerequisite::kPassOver:
        break;
      case Prerequisite::kEndLoop:
        end = StepEnd::kEndedByPrerequisite;
        break;
    }
    if (end == StepEnd::kEndedByPrerequisite) break;
    modes.Switch(step.outer_mode);
    if (run.RowDone()) {
      switch (step.locate) {
        case LocateMode::kInsertAlways:
          // A dynaset keeps every row added through it; a fresh one on the
          // committed table keeps the memory of a long step flat.
          if (target) {
            target->Close();
            target.reset();
            open_target();
          }
          break;
        case LocateMode::kSearch:
        case LocateMode::kLookup:
          break;
      }
    }
    // A failed move would leave the loop on the same row for ever: it always ends the data update.
    rows.MoveNext();
  }

  if (target) target->Close();
  rows.Close();
  return end;
}

}  // namespace kalimo
