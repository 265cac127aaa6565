/*
 * Implements the Ui calls by appending one line per event to the transcript, so the order of the
 * lines is the order of the calls. Label texts and the unloaded flag are also kept as state, for
 * tests that need only the final result. Lines() filters the transcript without changing it.
 */
#include "RecordingUi.h"

namespace kalimo {
namespace {

std::string_view LabelName(Label label) {
  switch (label) {
    case Label::kWait: return "Wait";
    case Label::kStatus1: return "Status1";
    case Label::kStatus2: return "Status2";
  }
  return "?";
}

// Keeps one event on one line of the transcript.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

}  // namespace

void RecordingUi::SetLabel(Label label, const std::string& text) {
  // The label keeps the raw text while the transcript gets the escaped one. The enumerator is the
  // index, so labels_ needs an element for each Label.
  labels_[static_cast<int>(label)] = text;
  transcript_.push_back("label " + std::string(LabelName(label)) + " = " + OneLine(text));
}

void RecordingUi::RepaintLabel(Label label) {
  transcript_.push_back("repaint " + std::string(LabelName(label)));
}

void RecordingUi::RepaintWindow() { transcript_.push_back("repaint window"); }

void RecordingUi::ProcessPendingEvents() {
  transcript_.push_back("events");
  // The event is recorded first, so whatever the callback causes appears after "events". Calling
  // an empty std::function would throw, hence the test.
  if (on_pending_events) on_pending_events();
}

void RecordingUi::ShowMessage(const std::string& text, const std::optional<std::string>& title,
                              MessageIcon icon) {
  // An absent title gives "[*]", an empty one "[]", so the two stay distinct.
  std::string line = "message [" + (title ? *title : std::string("*")) + "] " + OneLine(text);
  switch (icon) {
    case MessageIcon::kNone: break;
    case MessageIcon::kWarning: line += " {warning}"; break;
    case MessageIcon::kStop: line += " {stop}"; break;
  }
  transcript_.push_back(line);
}

void RecordingUi::Beep() { transcript_.push_back("beep"); }

void RecordingUi::SetPointer(Pointer pointer) {
  switch (pointer) {
    case Pointer::kDefault: transcript_.push_back("pointer default"); break;
    case Pointer::kHourglass: transcript_.push_back("pointer hourglass"); break;
  }
}

void RecordingUi::SetWindowPos(ZOrder placement, int x, int y, int cx, int cy) {
  std::string line = placement == ZOrder::kTopmost ? "zorder topmost" : "zorder notopmost";
  for (int v : {x, y, cx, cy}) {
    line += ' ';
    line += std::to_string(v);
  }
  transcript_.push_back(line);
}

void RecordingUi::Unload() {
  unloaded_ = true;
  transcript_.push_back("unload");
}

std::vector<std::string> RecordingUi::Lines(
    std::initializer_list<std::string_view> prefixes) const {
  // The explicit vector selects the other overload; passing the list on as it is would call this
  // one again.
  return Lines(std::vector<std::string_view>(prefixes));
}

std::vector<std::string> RecordingUi::Lines(const std::vector<std::string_view>& prefixes) const {
  std::vector<std::string> out;
  for (const auto& line : transcript_) {
    for (auto prefix : prefixes) {
      // substr stops at the end of the line, so a prefix longer than the line simply doesn't
      // match.
      if (std::string_view(line).substr(0, prefix.size()) == prefix) {
        out.push_back(line);
        // A line that matches two prefixes is still listed once.
        break;
      }
    }
  }
  return out;
}

const std::string& RecordingUi::LabelText(Label label) const {
  return labels_[static_cast<int>(label)];
}

}  // namespace kalimo
