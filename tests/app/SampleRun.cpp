#include "SampleRun.h"

#include "ListedProcessesEnv.h"
#include "RecordingUi.h"

namespace kalimo::testing {

std::string SampleRun::Shown() const {
  std::string all;
  for (const std::string& message : messages) all += message + "\n";
  return all;
}

SampleRun RunOnSample(const SampleInstallation& sample) {
  RecordingUi ui;
  MainFormOptions options;
  options.release_path = sample.ReleasePath();
  options.settings = ToolSettings{"", kDefaultApplicationTitle};
  options.ini_override = sample.IniPath();
  // No host program runs: other tests' stand-ins for it are not this run's.
  static const ListedProcessesEnv no_host;
  options.env = &no_host;
  MainForm form(ui, options);
  form.Load();
  form.Activate();
  if (form.outcome() == Outcome::kWaiting) form.BoutonOK_Click();
  return {form.outcome(), ui.Lines({"message"}), form.Report()};
}

}  // namespace kalimo::testing
