// The Ui seam over the FLTK window: label captions and repaints that show at
// once although the thread is busy, message boxes, beep, pointer, z-order.
//
// The row counter and the whole window are repainted at most once a frame of
// the screen (FramePacer); a counter that reaches its total, and the last
// counter of a step, show before anything else changes on the screen.
#pragma once

#include <optional>
#include <string>

#include "app/fltk/FramePacer.h"
#include "ui/DisplayText.h"
#include "ui/Ui.h"

namespace kalimo {

class MainWindow;

class FltkUi : public Ui {
 public:
  // `application_title` titles the boxes that have no title of their own.
  FltkUi(MainWindow& window, std::string application_title);

  void SetLabel(Label label, const std::string& text) override;
  void RepaintLabel(Label label) override;
  void RepaintWindow() override;
  void ProcessPendingEvents() override;
  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override;
  void Beep() override;
  void SetPointer(Pointer pointer) override;
  void SetWindowPos(ZOrder placement, int x, int y, int cx, int cy) override;
  double TwipsPerPixelX() const override;
  double TwipsPerPixelY() const override;
  WindowTwips WindowGeometry() const override;
  void Unload() override;

  bool Unloaded() const { return unloaded_; }

 private:
  // Paints what the pacer holds back, before another change shows.
  void PaintWaiting();
  void Paint(RepaintParts parts);

  MainWindow& window_;
  std::string application_title_;
  bool unloaded_ = false;
  FramePacer pacer_;
  std::optional<RowCounter> counter_;  // LabelStatus2's, when it shows one
  bool counter_paced_ = false;         // a counter or profile number short of its end
};

}  // namespace kalimo
