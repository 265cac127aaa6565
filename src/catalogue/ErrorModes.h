// How callers of the engine run a step: unguarded, or step-tolerant with the
// recorded error.
//
// Unguarded, an engine error leaves the caller as the EngineError itself.
// Step-tolerant, a failing step is skipped, its error recorded for a later
// test, and the next step runs; a step that succeeds leaves the record as it
// was. Switching to either mode clears the recorded error. The schema upgrade
// runs step-tolerant from the open to the return; the data update keeps one
// object for the whole run and enters, at each section, the mode the section
// declares it starts in.
//
// A failing file, disk or machine (EngineError::EndsRun, ErrorKind.h) is never
// a step's error: it leaves the caller in either mode, and ends the run with
// its own message.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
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
  ErrorModes() = default;
  explicit ErrorModes(ErrorMode mode) : mode_(mode) {}

  ErrorMode Current() const { return mode_; }
  // Enters `mode` and clears the recorded error.
  void Switch(ErrorMode mode);

  // Runs `step` and returns its result (true for a step without one).
  // Unguarded: an EngineError passes through. Step-tolerant: it is recorded
  // and nothing returned, unless the disk failed.
  template <typename StepFunction>
  auto Try(StepFunction&& step) {
    using Result = std::invoke_result_t<StepFunction>;
    using Held = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    try {
      if constexpr (std::is_void_v<Result>) {
        std::forward<StepFunction>(step)();
        return std::optional<Held>(true);
      } else {
        return std::optional<Held>(std::forward<StepFunction>(step)());
      }
    } catch (const EngineError& error) {
      if (mode_ == ErrorMode::kUnguarded || error.EndsRun()) throw;
      Record(error);
      return std::optional<Held>();
    }
  }

  // Try for a step whose result is not needed: true when the step completed.
  template <typename StepFunction>
  bool Step(StepFunction&& step) {
    return Try([&] { std::forward<StepFunction>(step)(); }).has_value();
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
