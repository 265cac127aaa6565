// The Ui of the stages in a dry run: everything passes to the front-end's
// Ui, and a message that tells a full disk also says that the disk is the
// one of the trial's temporary folder (the trial writes nothing else).
#pragma once

#include <string>

#include "ui/Ui.h"

namespace kalimo {

class TrialUi : public Ui {
 public:
  TrialUi(Ui& ui, std::string temporary_folder)
      : ui_(ui), temporary_folder_(std::move(temporary_folder)) {}

  void SetLabel(Label label, const std::string& text) override { ui_.SetLabel(label, text); }
  void RepaintLabel(Label label) override { ui_.RepaintLabel(label); }
  void RepaintWindow() override { ui_.RepaintWindow(); }
  void ProcessPendingEvents() override { ui_.ProcessPendingEvents(); }
  void ShowRowCounter(std::int32_t row_number, std::int32_t row_total) override {
    ui_.ShowRowCounter(row_number, row_total);
  }
  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override;
  void ShowInformation(const std::string& text, const std::optional<std::string>& title) override {
    ui_.ShowInformation(text, title);
  }
  void Beep() override { ui_.Beep(); }
  void SetPointer(Pointer pointer) override { ui_.SetPointer(pointer); }
  void SetWindowPos(ZOrder placement, int x, int y, int cx, int cy) override {
    ui_.SetWindowPos(placement, x, y, cx, cy);
  }
  double TwipsPerPixelX() const override { return ui_.TwipsPerPixelX(); }
  double TwipsPerPixelY() const override { return ui_.TwipsPerPixelY(); }
  WindowTwips WindowGeometry() const override { return ui_.WindowGeometry(); }
  void Unload() override { ui_.Unload(); }

 private:
  Ui& ui_;
  std::string temporary_folder_;
};

// The line that tells the temporary folder full.
std::string TemporaryFolderFullText(const std::string& temporary_folder);

}  // namespace kalimo
