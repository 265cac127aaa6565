#include "app/console/ConsoleFrontEnd.h"

#include <string>
#include <utility>

#include "app/console/ConsoleUi.h"

namespace kalimo {
namespace {

enum class Answer { kStart, kCancel };

// The part of a line between its leading and trailing blanks.
std::string Trimmed(const std::string& line) {
  const char* blanks = " \t\r";
  std::size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

Answer AskToStart(ConsoleUi& ui, std::istream& in) {
  for (;;) {
    // On a line of its own, so that a log reads the same as the terminal.
    ui.WriteLine(std::string(MainForm::kBoutonOKText) +
                 " : Entrée pour démarrer, n pour annuler ?");
    std::string line;
    if (!std::getline(in, line)) return Answer::kCancel;
    const std::string answer = Trimmed(line);
    if (answer.empty()) return Answer::kStart;
    if (answer == "n" || answer == "N" || answer == "non" || answer == "Non")
      return Answer::kCancel;
  }
}

}  // namespace

int RunConsoleFrontEnd(MainFormOptions options, bool start_without_asking, std::istream& in,
                       std::ostream& out, bool terminal) {
  ConsoleUi ui(out, terminal, options.settings.application_title);
  MainForm form(ui, std::move(options));
  form.Load();
  ui.WriteLine(MainForm::kCaption);
  ui.WriteLine(MainForm::kTitleLines[0]);
  for (const char* line : MainForm::kInstructionLines) ui.WriteLine(Trimmed(line));

  form.Activate();
  if (form.outcome() == Outcome::kWaiting) {
    if (start_without_asking || AskToStart(ui, in) == Answer::kStart) {
      form.BoutonOK_Click();
    } else {
      form.BoutonAnnuler_Click();
    }
  }
  return ExitStatus(form.outcome());
}

}  // namespace kalimo
