#include "app/ProgramFiles.h"

#include "host/SpecialFolders.h"
#include "host/ToolSettings.h"

namespace kalimo {

std::string FindReleaseDatabase(const std::optional<std::string>& option,
                                const ProgramFolders& folders) {
  if (option) return *option;
  const std::string beside = folders.executable_directory + "/" + kReleaseFileName;
  if (VisibleFileExists(beside)) return beside;
  const std::string shared = folders.shared_release_directory + "/" + kReleaseFileName;
  if (VisibleFileExists(shared)) return shared;
  return beside;
}

std::string FindSettingsFile(const ProgramFolders& folders) {
  const std::string beside = folders.executable_directory + "/" + kToolSettingsFileName;
  return VisibleFileExists(beside) ? beside : folders.shared_settings_file;
}

}  // namespace kalimo
