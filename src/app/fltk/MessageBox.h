// The message box of the window: text, an optional warning or stop icon and
// an OK button only; and the question box, "Oui" and "Non", "Non" the
// default. Each is modal, takes the keyboard focus (Return or Escape
// answer it) and returns once the person has answered.
#pragma once

#include <string>

#include "ui/Ui.h"

class Fl_Window;

namespace kalimo {

// Shows the box over `owner` (may be null) and waits for the answer.
void ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon,
                    Fl_Window* owner);

// Asks `text` over `owner`; true only when "Oui" was clicked (Return, Escape
// and the close box answer "Non").
bool AskYesNo(const std::string& text, const std::string& title, Fl_Window* owner);

}  // namespace kalimo
