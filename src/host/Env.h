// The operating system as the host services see it: environment variables,
// the folder that stands in for the Windows directory and the running
// processes. Tests hand their own Env to point the services at a temporary
// folder and to keep other tests' processes out of sight.
#pragma once

#include <optional>
#include <string>

namespace kalimo {

class Env {
 public:
  virtual ~Env() = default;
  virtual std::optional<std::string> GetVariable(const std::string& name) const;
  // The stand-in for the Windows directory: /etc.
  virtual std::string WindowsDirectory() const;
  // The running processes of that executable file name (Processes.h).
  virtual int CountRunningProcesses(const std::string& name) const;
  // The process-wide default; belongs to the library, never deleted.
  static const Env& Default();
};

}  // namespace kalimo
