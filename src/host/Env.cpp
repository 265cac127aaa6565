/*
 * Answers the host services' questions from the real system.
 */
#include "host/Env.h"

#include <cstdlib>

#include "host/Processes.h"

namespace kalimo {

std::optional<std::string> Env::GetVariable(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  // Only an unset variable gives nothing; one set to an empty text gives an empty string.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string Env::WindowsDirectory() const { return "/etc"; }

int Env::CountRunningProcesses(const std::string& name) const {
  // Without the qualifier the name would find this method itself and recurse.
  return kalimo::CountRunningProcesses(name);
}

const Env& Env::Default() {
  static const Env env;
  return env;
}

}  // namespace kalimo
