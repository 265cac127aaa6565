// The machine's environment variables and Windows directory, but only the
// running processes the test lists: a run inside the test process never
// meets another test's stand-in for the host program, nor a real one.
#pragma once

#include <map>
#include <string>

#include "host/Env.h"

namespace kalimo::testing {

class ListedProcessesEnv : public Env {
 public:
  int CountRunningProcesses(const std::string& name) const override {
    const auto found = running.find(name);
    return found == running.end() ? 0 : found->second;
  }

  // How many processes of each executable file name run, spelt as the caller asks.
  std::map<std::string, int> running;
};

}  // namespace kalimo::testing
