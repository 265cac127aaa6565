/*
 * Settles where the release database and the settings file are read from, and words the advice
 * given when the release is missing. The lookups test the executable's folder before the shared
 * one, and return a path even when nothing stands there, so a caller still has to deal with a
 * missing file.
 */
#include "app/ProgramFiles.h"

#include "host/Env.h"
#include "host/SpecialFolders.h"
#include "host/ToolSettings.h"

namespace kalimo {

std::string FindReleaseDatabase(const std::optional<std::string>& option,
                                const ProgramFolders& folders) {
  // A path given by option is taken as it is, without a test that it exists or a fall back to the
  // folders.
  if (option) return *option;
  const std::string beside = folders.executable_directory + "/" + kReleaseFileName;
  if (VisibleFileExists(beside)) return beside;
  const std::string shared = folders.shared_release_directory + "/" + kReleaseFileName;
  if (VisibleFileExists(shared)) return shared;
  return beside;
}

std::string SharedReleaseDirectory(const Env& env) {
  const std::optional<std::string> folder = env.GetVariable(kReleaseDirectoryVariable);
  // A variable set to an empty text counts as unset; otherwise the shared path would start at the
  // root.
  return folder && !folder->empty() ? *folder : kSharedReleaseDirectory;
}

std::string MissingReleaseAdvice(const std::optional<std::string>& option,
                                 const ProgramFolders& folders) {
  const std::string shared = folders.shared_release_directory + "/";
  // With an option the two folders were not searched, so the advice speaks of the given path
  // instead of listing them.
  if (option) {
    return "Le fichier donné par --release n'existe pas.\nVérifiez son chemin, ou placez le "
           "fichier " + std::string(kReleaseFileName) + " fourni avec la mise à jour dans " +
           shared + " et lancez la mise à jour sans --release.";
  }
  return "La base de données de la mise à jour a été cherchée ici :\n  " +
         folders.executable_directory + "/" + kReleaseFileName + "\n  " + shared +
         kReleaseFileName + "\nPlacez le fichier " + kReleaseFileName +
         " fourni avec la mise à jour dans " + shared +
         ", ou lancez kalimo-update --release=FICHIER pour le lire ailleurs.";
}

std::string FindSettingsFile(const ProgramFolders& folders) {
  const std::string beside = folders.executable_directory + "/" + kToolSettingsFileName;
  return VisibleFileExists(beside) ? beside : folders.shared_settings_file;
}

}  // namespace kalimo
