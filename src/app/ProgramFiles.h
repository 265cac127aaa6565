// Where the program finds the files that come with it: the release database
// (KalimoUD.mdb) and its own settings (kalimo-update.ini). Beside the
// executable comes first, as on the machine the release was made for; an
// installed program (/usr/bin) finds them where a release's own package and
// the administrator put them.
#pragma once

#include <optional>
#include <string>

namespace kalimo {

class Env;

inline constexpr const char* kReleaseFileName = "KalimoUD.mdb";
inline constexpr const char* kSharedReleaseDirectory = "/usr/share/kalimo-update";
// The environment variable that names another shared folder of the release
// (a test's temporary folder, a release kept elsewhere by the administrator).
inline constexpr const char* kReleaseDirectoryVariable = "KALIMO_RELEASE_DIR";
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

// The shared folder of the release: $KALIMO_RELEASE_DIR when set and not
// empty, else /usr/share/kalimo-update.
std::string SharedReleaseDirectory(const Env& env);

// What the message of a missing release says after its first sentence: every
// place sought, and what to do (the release in the shared folder, or
// --release).
std::string MissingReleaseAdvice(const std::optional<std::string>& option,
                                 const ProgramFolders& folders);

// The settings file: kalimo-update.ini beside the executable when it is
// there, else the shared one (which may be missing: default settings).
std::string FindSettingsFile(const ProgramFolders& folders);

}  // namespace kalimo
