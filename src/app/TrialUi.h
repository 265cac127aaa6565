// The Ui of the stages in a dry run: everything passes to the front-end's
// Ui, and a message that tells a full disk also says that the disk is the
// one of the trial's temporary folder (the trial writes nothing else).
#pragma once

#include <string>

#include "ui/ForwardingUi.h"

namespace kalimo {

class TrialUi : public ForwardingUi {
 public:
  TrialUi(Ui& ui, std::string temporary_folder)
      : ForwardingUi(ui), temporary_folder_(std::move(temporary_folder)) {}

  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override;

 private:
  std::string temporary_folder_;
};

// The line that tells the temporary folder full.
std::string TemporaryFolderFullText(const std::string& temporary_folder);

}  // namespace kalimo
