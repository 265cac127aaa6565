// The Ui of a run as the report sees it: every box passes to the front-end,
// and the text of the first box that tells a fault is kept as the reason the
// run did not succeed (the later boxes, such as a stage's general failure
// message, follow from it).
#pragma once

#include <optional>
#include <string>

#include "ui/ForwardingUi.h"

namespace kalimo {

class ReasonKeepingUi : public ForwardingUi {
 public:
  using ForwardingUi::ForwardingUi;

  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override {
    if (!reason_) reason_ = text;
    ForwardingUi::ShowMessage(text, title, icon);
  }

  // The first fault's text; nothing while none was shown.
  const std::optional<std::string>& Reason() const { return reason_; }

 private:
  std::optional<std::string> reason_;
};

}  // namespace kalimo
