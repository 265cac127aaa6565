// Where the program finds the files that come with it: the release database
// (KalimoUD.mdb) and its own settings (kalimo-update.ini). Beside the
// executable comes first, as on the machine the release was made for; an
// installed program (/usr/bin) finds them where a release's own package and
// the administrator put them.
#pragma once

#include <optional>
#include <string>

namespace kalimo {

inline constexpr const char* kReleaseFileName = "KalimoUD.mdb";
inline constexpr const char* kSharedReleaseDirectory = "/usr/share/kalimo-update";
inline constexpr const char* kSharedSettingsFile = "/etc/kalimo-update.ini";

struct ProgramFolders {
  std::string executable_directory;
  std::string shared_release_directory = kSharedReleaseDirectory;
  std::string shared_settings_file = kSharedSettingsFile;
};

// The release database: `option` when given, else KalimoUD.mdb beside the
// executable, else in the shared folder; when neither exists, the path beside
// the executable, so that the message names where it was expected.
std::string FindReleaseDatabase(const std::optional<std::string>& option,
                                const ProgramFolders& folders);

// The settings file: kalimo-update.ini beside the executable when it is
// there, else the shared one (which may be missing: default settings).
std::string FindSettingsFile(const ProgramFolders& folders);

}  // namespace kalimo
