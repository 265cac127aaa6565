// The Ui seam over the FLTK window: label captions and repaints that show at
// once although the thread is busy, message boxes, beep, pointer, z-order.
//
// The row counter and the whole window are repainted at most once a frame of
// the screen (FramePacer); a counter that reaches its total, and the last
// counter of a step, show before anything else changes on the screen. A
// counter given by its numbers is written into its label only when it is
// painted or the window may paint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/FramePacer.h"
#include "ui/DisplayText.h"
#include "ui/Ui.h"

namespace kalimo {

class LabelledWindow;

class FltkUi : public Ui {
 public:
  // What Unload does to the window: the update's window goes, a small window
  // stays to show what the run did until the person closes it.
  enum class OnUnload { kHide, kKeep };
  // `application_title` titles the boxes that have no title of their own.
  FltkUi(LabelledWindow& window, std::string application_title,
         OnUnload on_unload = OnUnload::kHide);

  void SetLabel(Label label, const std::string& text) override;
  void ShowRowCounter(std::int32_t row_number, std::int32_t row_total) override;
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
  // Empties LabelStatus2 and forgets its counter.
  void ClearCounter();
  // Puts the counter's text in LabelStatus2 when only its numbers were kept.
  void WriteCounterText();

  LabelledWindow& window_;
  std::string application_title_;
  OnUnload on_unload_;
  bool unloaded_ = false;
  FramePacer pacer_;
  std::optional<RowCounter> counter_;  // LabelStatus2's, when it shows one
  bool counter_paced_ = false;         // a counter or profile number short of its end
  bool counter_text_due_ = false;      // LabelStatus2 does not hold counter_'s text yet
  // How often a busy run looks for new events on the display's connection.
  static constexpr FramePacer::Clock::duration kEventsInterval = std::chrono::milliseconds(1);
  FramePacer::Clock::time_point last_events_{};
};

}  // namespace kalimo
