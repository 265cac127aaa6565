// The window's labels while a box is up: a box that tells the end of a run
// (ShowInformation) has the outcome behind it, never the last stage's
// caption and counter; a box that tells a fault has "Veuillez lire le
// message" in place of the wait text, which comes back once the box is
// answered (a run may go on after it).
#pragma once

#include <optional>
#include <string>

#include "ui/ForwardingUi.h"

namespace kalimo {

inline constexpr const char* kReadTheMessageText = "Veuillez lire le message";

class BoxLabelsUi : public ForwardingUi {
 public:
  using ForwardingUi::ForwardingUi;

  void SetLabel(Label label, const std::string& text) override {
    if (label == Label::kWait) wait_text_ = text;
    ForwardingUi::SetLabel(label, text);
  }

  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override {
    ForwardingUi::SetLabel(Label::kWait, kReadTheMessageText);
    ForwardingUi::RepaintWindow();
    ForwardingUi::ShowMessage(text, title, icon);
    ForwardingUi::SetLabel(Label::kWait, wait_text_);
    ForwardingUi::RepaintWindow();
  }

  void ShowInformation(const std::string& text, const std::optional<std::string>& title) override {
    SetLabel(Label::kWait, text.substr(0, text.find('\n')));
    SetLabel(Label::kStatus1, "");
    SetLabel(Label::kStatus2, "");
    ForwardingUi::RepaintWindow();
    ForwardingUi::ShowInformation(text, title);
  }

 private:
  std::string wait_text_;
};

}  // namespace kalimo
