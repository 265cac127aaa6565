// The error-handling modes of the data update.
//
// At every moment the run is unguarded (an engine error leaves the data update
// as the EngineError itself) or step-tolerant (a failing step is skipped, its
// error recorded for a later test, and the next step runs). Switching to either
// mode clears the recorded error. One ErrorModes object lives for the whole run
// and is shared by every section, so a section starts in the mode the previous
// one left.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "catalogue/EngineError.h"

namespace kalimo {

class Recordset;

enum class ErrorMode { kUnguarded, kStepTolerant };

struct RecordedError {
  int number = 0;
  std::string description;
};

class ErrorModes {
 public:
  ErrorMode Current() const { return mode_; }
  // Enters `mode` and clears the recorded error.
  void Switch(ErrorMode mode);

  // Runs one step. Unguarded: an EngineError passes through. Step-tolerant:
  // it is recorded and false returned. True when the step completed.
  template <typename StepFunction>
  bool Step(StepFunction&& step) {
    try {
      std::forward<StepFunction>(step)();
      return true;
    } catch (const EngineError& error) {
      if (mode_ == ErrorMode::kUnguarded) throw;
      Record(error);
      return false;
    }
  }

  // Step([&] { row.Update(); }), but a step-tolerant refusal is handed back by
  // the engine rather than raised: rejected rows are common in a merge.
  bool UpdateStep(Recordset& row);

  bool ErrorRecorded() const { return recorded_.has_value(); }
  const std::optional<RecordedError>& Recorded() const { return recorded_; }
  void Clear() { recorded_.reset(); }

 private:
  void Record(const EngineError& error) {
    recorded_ = RecordedError{error.Number(), error.Description()};
  }

  ErrorMode mode_ = ErrorMode::kUnguarded;
  std::optional<RecordedError> recorded_;
};

// The object a step needs, or error 91 (object not set) when an earlier
// step-tolerant step failed to make it.
template <typename T>
T& Require(std::optional<T>& object) {
  if (!object) throw EngineError(errors::kObjectNotSet);
  return *object;
}

}  // namespace kalimo
