// The seam between the update logic and the person in front of it.
//
// The window (app/fltk), the console (app/console) and the recording
// front-end of the tests (tests/support/recording) implement it. schema/,
// dataupdate/ and safeguard/ talk to the person through this interface only;
// host/ does not talk to the person at all. Every call happens on the one
// thread of the tool; ShowMessage blocks until the person has answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/DisplayText.h"

namespace kalimo {

// The three status labels of the window.
enum class Label { kWait, kStatus1, kStatus2 };

enum class MessageIcon { kNone, kWarning, kStop };

enum class Pointer { kDefault, kHourglass };

// The placement asked of the window manager by the z-order change.
enum class ZOrder { kTopmost, kNotTopmost };

// Outer position and size of the window, in twips.
struct WindowTwips {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// The window's outer size as the form is designed, in twips: what a
// front-end without a window of its own reports.
inline constexpr double kFormWidthTwips = 9495;
inline constexpr double kFormHeightTwips = 5475;

class Ui {
 public:
  virtual ~Ui() = default;

  // Sets a label's caption; the screen shows it at the next repaint.
  virtual void SetLabel(Label label, const std::string& text) = 0;
  // Repaints one label at once, although the thread stays busy.
  virtual void RepaintLabel(Label label) = 0;
  // Repaints the whole window at once.
  virtual void RepaintWindow() = 0;
  // Lets the window handle the events that are waiting (clicks, exposes).
  virtual void ProcessPendingEvents() = 0;
  // The row counter (RowCounterText) in LabelStatus2, repainted at once. A
  // front-end that shows only some of a step's counters keeps the numbers and
  // writes the text when it shows it: a step may count a million rows.
  virtual void ShowRowCounter(std::int32_t row_number, std::int32_t row_total) {
    SetLabel(Label::kStatus2, RowCounterText(row_number, row_total));
    RepaintLabel(Label::kStatus2);
  }

  // A message box with an OK button only. Without a title of its own the box
  // shows the tool's application title.
  virtual void ShowMessage(const std::string& text,
                           const std::optional<std::string>& title = std::nullopt,
                           MessageIcon icon = MessageIcon::kNone) = 0;
  // A box that tells how things went rather than a fault (the end of a
  // completed run). The window shows it as any box; the console writes it on
  // standard output, and the other boxes on standard error.
  virtual void ShowInformation(const std::string& text,
                               const std::optional<std::string>& title = std::nullopt) {
    ShowMessage(text, title, MessageIcon::kNone);
  }
  virtual void Beep() = 0;
  virtual void SetPointer(Pointer pointer) = 0;

  // The z-order change: placement plus position and size in pixels.
  virtual void SetWindowPos(ZOrder placement, int x, int y, int cx, int cy) = 0;

  // Screen facts the window's model needs.
  virtual double TwipsPerPixelX() const = 0;
  virtual double TwipsPerPixelY() const = 0;
  virtual WindowTwips WindowGeometry() const = 0;

  // Closes the window; the tool ends once the current handler returns.
  virtual void Unload() = 0;
};

}  // namespace kalimo
