// A Ui that passes everything to another one: the base of the Ui wrappers
// that change or note one thing and leave the rest to the front-end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/Ui.h"

namespace kalimo {

class ForwardingUi : public Ui {
 public:
  explicit ForwardingUi(Ui& ui) : ui_(ui) {}

  void SetLabel(Label label, const std::string& text) override { ui_.SetLabel(label, text); }
  void RepaintLabel(Label label) override { ui_.RepaintLabel(label); }
  void RepaintWindow() override { ui_.RepaintWindow(); }
  void ProcessPendingEvents() override { ui_.ProcessPendingEvents(); }
  void ShowRowCounter(std::int32_t row_number, std::int32_t row_total) override {
    ui_.ShowRowCounter(row_number, row_total);
  }
  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override {
    ui_.ShowMessage(text, title, icon);
  }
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
};

}  // namespace kalimo
