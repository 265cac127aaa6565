/*
 * Adds the temporary folder's name and a way out to messages about a full disk during a trial, and
 * forwards the others unchanged.
 */
#include "app/TrialUi.h"

#include "catalogue/EngineError.h"

namespace kalimo {

std::string TemporaryFolderFullText(const std::string& temporary_folder) {
  return "C'est le dossier temporaire de l'essai, " + temporary_folder +
         ", qui est plein : libérez-y de la place ou choisissez un autre dossier avec la "
         "variable TMPDIR. La base de données n'a pas été modifiée.";
}

void TrialUi::ShowMessage(const std::string& text, const std::optional<std::string>& title,
                          MessageIcon icon) {
  // Only text arrives here, no error number, so the engine's own description is searched for
  // within it.
  if (text.find(DescribeError(errors::kDiskFull)) == std::string::npos) {
    ForwardingUi::ShowMessage(text, title, icon);
    return;
  }
  ForwardingUi::ShowMessage(text + "\n" + TemporaryFolderFullText(temporary_folder_), title, icon);
}

}  // namespace kalimo
