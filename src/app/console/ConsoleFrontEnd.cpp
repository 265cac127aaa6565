#include "app/console/ConsoleFrontEnd.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "app/console/ConsoleUi.h"

namespace kalimo {
namespace {

constexpr const char* kStartQuestion = "Démarrer la mise à jour ? [O/n]";
constexpr const char* kAnswerHint = "Répondez o (oui) pour démarrer ou n (non) pour annuler.";
constexpr const char* kCancelled = "Mise à jour annulée.";

enum class Answer { kStart, kCancel, kUnknown };

// The part of a line between its leading and trailing blanks.
std::string Trimmed(const std::string& line) {
  const char* blanks = " \t\r";
  std::size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

Answer ReadAnswer(const std::string& line) {
  std::string word = Trimmed(line);
  std::ranges::transform(word, word.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  constexpr std::array kStart = {"", "o", "oui", "y", "yes"};
  constexpr std::array kCancel = {"n", "non", "no"};
  if (std::ranges::find(kStart, word) != kStart.end()) return Answer::kStart;
  if (std::ranges::find(kCancel, word) != kCancel.end()) return Answer::kCancel;
  return Answer::kUnknown;
}

bool AskToStart(ConsoleUi& ui, const ConsoleStreams& streams) {
  for (;;) {
    // On a terminal the answer is typed after the question; in a log the
    // question stands on a line of its own.
    if (streams.input_is_terminal) {
      ui.WritePrompt(std::string(kStartQuestion) + " ");
    } else {
      ui.WriteLine(kStartQuestion);
    }
    std::string line;
    if (!std::getline(streams.in, line)) {
      // End of input: the terminal echoed no line break.
      if (streams.input_is_terminal) ui.WriteLine("");
      return false;
    }
    switch (ReadAnswer(line)) {
      case Answer::kStart:
        return true;
      case Answer::kCancel:
        return false;
      case Answer::kUnknown:
        ui.WriteLine(kAnswerHint);
        break;
    }
  }
}

}  // namespace

int RunConsoleFrontEnd(MainFormOptions options, bool start_without_asking,
                       const ConsoleStreams& streams) {
  ConsoleUi ui(streams.out, streams.err, streams.output_is_terminal,
               options.settings.application_title);
  MainForm form(ui, std::move(options));
  form.Load();
  ui.WriteLine(MainForm::kCaption);
  ui.WriteLine(MainForm::kTitleLines[0]);
  for (const char* line : MainForm::kInstructionLines) ui.WriteLine(Trimmed(line));

  form.Activate();
  if (form.outcome() == Outcome::kWaiting) {
    if (start_without_asking || AskToStart(ui, streams)) {
      form.BoutonOK_Click();
    } else {
      form.BoutonAnnuler_Click();
      ui.WriteLine(kCancelled);
    }
  }
  return ExitStatus(form.outcome());
}

}  // namespace kalimo
