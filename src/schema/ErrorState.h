// The error state of a step-tolerant stage: each step runs through Try; a
// failing engine call is recorded (number and description) and the stage goes
// on with its next step. A step that succeeds leaves the record as it was; only
// Clear resets it.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "catalogue/EngineError.h"

namespace kalimo {

class ErrorState {
 public:
  // Runs `step`. Returns its result (or true for a step without one), or
  // nothing after recording the engine error it raised.
  template <typename Step>
  auto Try(Step&& step) {
    using Result = std::invoke_result_t<Step>;
    using Held = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    try {
      if constexpr (std::is_void_v<Result>) {
        step();
        return std::optional<Held>(true);
      } else {
        return std::optional<Held>(step());
      }
    } catch (const EngineError& error) {
      number_ = error.Number();
      description_ = error.Description();
      return std::optional<Held>();
    }
  }

  bool IsSet() const { return number_ != 0; }
  int Number() const { return number_; }
  const std::string& Description() const { return description_; }
  void Clear() {
    number_ = 0;
    description_.clear();
  }

 private:
  int number_ = 0;
  std::string description_;
};

}  // namespace kalimo
