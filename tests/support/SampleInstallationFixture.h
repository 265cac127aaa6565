// A sample installation in a temporary folder, removed with the object:
// Kalimo.ini, Kalimo.exe (version 3.12), the release-33 catalogue and the
// release-34 database, written by the project's generator (tools/sample).
//
//   SampleInstallation sample;                    // scale 0: hand-written rows only
//   SampleInstallation big({.scale = 1, .password = "secret"});
//   RunDataUpdate({ui, sample.CataloguePath(), sample.ReleasePath(), ""});
//
// The notable rows of the sample are named in sample/SampleContent.h
// (sample::keys). The update program is not copied into ToolDirectory().
#pragma once

#include <string>

#include "TempDir.h"
#include "sample/SampleInstallation.h"

namespace kalimo::testing {

struct SampleInstallationOptions {
  int scale = 0;
  std::string password = "";
};

class SampleInstallation {
 public:
  explicit SampleInstallation(const SampleInstallationOptions& options = {});

  // The folder that holds config/, host/ and tool/.
  const std::filesystem::path& Root() const { return dir_.path(); }
  std::string IniPath() const { return report_.ini_path.string(); }
  std::string HostDirectory() const { return report_.host_directory.string(); }
  std::string ExePath() const { return report_.exe_path.string(); }
  std::string CataloguePath() const { return report_.catalogue_path.string(); }
  std::string ToolDirectory() const { return report_.tool_directory.string(); }
  std::string ReleasePath() const { return report_.release_path.string(); }
  // The folder to give as $XDG_CONFIG_HOME so that Kalimo.ini is found there.
  std::string ConfigHome() const { return (dir_.path() / "config").string(); }
  const sample::SampleReport& Report() const { return report_; }

 private:
  TempDir dir_;
  sample::SampleReport report_;
};

}  // namespace kalimo::testing
