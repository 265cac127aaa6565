// A front-end that records what the person would have seen, in order.
//
// Tests compare Transcript() against the expected lines. Each line is one
// event: "label Status1 = text", "repaint Status1", "repaint window",
// "events", "message [title] text" (title "*" for the tool's own title,
// icon appended as " {warning}" or " {stop}"), "beep", "pointer hourglass",
// "zorder topmost 1 2 3 4", "unload". Line feeds inside texts are written as
// "\n" and carriage returns as "\r".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Ui.h"

namespace kalimo {

class RecordingUi : public Ui {
 public:
  void SetLabel(Label label, const std::string& text) override;
  void RepaintLabel(Label label) override;
  void RepaintWindow() override;
  void ProcessPendingEvents() override;
  void ShowMessage(const std::string& text, const std::optional<std::string>& title,
                   MessageIcon icon) override;
  void Beep() override;
  void SetPointer(Pointer pointer) override;
  void SetWindowPos(ZOrder placement, int x, int y, int cx, int cy) override;
  double TwipsPerPixelX() const override { return twips_per_pixel; }
  double TwipsPerPixelY() const override { return twips_per_pixel; }
  WindowTwips WindowGeometry() const override { return geometry; }
  void Unload() override;

  // Every event so far, one line each.
  const std::vector<std::string>& Transcript() const { return transcript_; }
  // Only the lines that start with one of the given prefixes ("message", "beep").
  std::vector<std::string> Lines(std::initializer_list<std::string_view> prefixes) const;
  std::vector<std::string> Lines(const std::vector<std::string_view>& prefixes) const;
  // Current caption of a label, as a window would show it.
  const std::string& LabelText(Label label) const;
  bool Unloaded() const { return unloaded_; }

  // Called from ProcessPendingEvents: stands in for clicks that arrive while a
  // run lets events through.
  std::function<void()> on_pending_events;
  // What the screen and the window report, as a test sets them.
  double twips_per_pixel = 15;
  WindowTwips geometry{4000, 3000, kFormWidthTwips, kFormHeightTwips};

 private:
  std::vector<std::string> transcript_;
  std::string labels_[3];
  bool unloaded_ = false;
};

}  // namespace kalimo
