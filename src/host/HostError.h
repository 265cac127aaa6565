// An error raised by the host services themselves (53, file not found).
#pragma once

#include <stdexcept>
#include <string>

namespace kalimo {

class HostError : public std::runtime_error {
 public:
  HostError(int number, std::string description)
      : std::runtime_error(description), number_(number), description_(std::move(description)) {}
  int Number() const { return number_; }
  const std::string& Description() const { return description_; }

 private:
  int number_;
  std::string description_;
};

inline constexpr int kErrFileNotFound = 53;

}  // namespace kalimo
