// The whole update on a sample installation, as the person runs it: the
// window's model loaded and activated (its checks), then the start button.
#pragma once

#include <string>
#include <vector>

#include "SampleInstallationFixture.h"
#include "app/MainForm.h"

namespace kalimo::testing {

struct SampleRun {
  Outcome outcome = Outcome::kWaiting;
  std::vector<std::string> messages;  // the message boxes, as RecordingUi writes them
  RunReport report;                   // what the run's report says

  // The messages, one a line, for failure reports.
  std::string Shown() const;
};

// Kalimo.ini given as with --ini, no password, the default title.
SampleRun RunOnSample(const SampleInstallation& sample);

}  // namespace kalimo::testing
