/*
 * Runs a whole session over text streams: a MainForm does the work, a ConsoleUi writes what it
 * shows, and Ask reads the answers. RunConsoleFrontEnd loads and activates the form, then takes
 * the restore path or the update path; both finish in Ending, which turns the form's state and any
 * lost output into the exit status. Activate may settle the outcome by itself, and then no
 * question is asked. Text for the output goes through the ConsoleUi, so that an open counter line
 * is ended first and a failed write is noticed.
 */
#include "app/console/ConsoleFrontEnd.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AccountText.h"
#include "app/OutputLoss.h"
#include "app/TerminalText.h"
#include "app/console/ConsoleUi.h"

namespace kalimo {
namespace {

constexpr const char* kStartQuestion = "Démarrer la mise à jour ? [O/n]";
constexpr const char* kDryRunQuestion = "Démarrer l'essai ? [O/n]";
constexpr const char* kRestoreQuestion = "Remettre cette copie en place ? [o/N]";
constexpr const char* kOriginalNote = "copie d'origine, avant la mise à jour N° ";
constexpr const char* kAnswerHint = "Répondez o (oui) pour démarrer ou n (non) pour annuler.";
constexpr const char* kCancelled = "Mise à jour annulée.";
constexpr const char* kRestoreCancelled = "Remise en place annulée.";
constexpr const char* kElsewhereNeedsAnswer =
    "Cette copie a été faite quand la base était ailleurs et ce n'est pas celle remise en place par "
    "défaut : elle n'est remise en place qu'après la question, sans --yes.";

enum class Answer { kStart, kCancel, kUnknown };

// The part of a line between its leading and trailing blanks.
std::string Trimmed(const std::string& line) {
  // The carriage return counts as a blank because getline leaves it at the end of a CR LF line: in
  // " Oui\r" the first kept character is at 1 and the last at 3, so 3 - 1 + 1 = 3 characters
  // remain.
  const char* blanks = " \t\r";
  std::size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// An empty answer takes `empty`.
Answer ReadAnswer(const std::string& line, Answer empty) {
  std::string word = Trimmed(line);
  if (word.empty()) return empty;
  // Only A to Z are lowered, whatever the locale, so the bytes of accented letters pass unchanged.
  std::ranges::transform(word, word.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  constexpr std::array kStart = {"", "o", "oui", "y", "yes"};
  constexpr std::array kCancel = {"n", "non", "no"};
  if (std::ranges::find(kStart, word) != kStart.end()) return Answer::kStart;
  if (std::ranges::find(kCancel, word) != kCancel.end()) return Answer::kCancel;
  return Answer::kUnknown;
}

// Loops until an answer is understood. The end of input is a refusal even where Enter would mean
// yes, so a run with no input left neither starts nor asks forever.
bool Ask(ConsoleUi& ui, const ConsoleStreams& streams, const std::string& question,
         Answer empty) {
  for (;;) {
    // On a terminal the answer is typed after the question; in a log the
    // question stands on a line of its own.
    if (streams.input_is_terminal) {
      ui.WritePrompt(question + " ");
    } else {
      ui.WriteLine(question);
    }
    std::string line;
    if (!std::getline(streams.in, line)) {
      // End of input: the terminal echoed no line break.
      if (streams.input_is_terminal) ui.WriteLine("");
      return false;
    }
    switch (ReadAnswer(line, empty)) {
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

void WriteLines(ConsoleUi& ui, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a further break find gives npos, which min brings down to the text's size. "a\n\nb"
    // gives three lines, the middle one empty, while a final break adds no empty line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    ui.WriteLine(text.substr(start, end - start));
    start = end + 1;
  }
}

void WriteSchemaChanges(ConsoleUi& ui, const std::vector<std::string>& changes, bool dry_run) {
  if (changes.empty()) return;
  ui.WriteLine(dry_run ? "Modifications de structure (sur la copie) :"
                       : "Modifications de structure :");
  for (const std::string& change : changes) ui.WriteLine("  " + change);
}

// One line per copy: number, date, release, size, what it is, path.
void WriteCopies(ConsoleUi& ui, const std::vector<BackupCopy>& copies) {
  ui.WriteLine("Copies de sauvegarde (la plus récente d'abord) :");
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const BackupCopy& copy = copies[i];
    // Copies are numbered from 1, as restore_copy counts them. The size is rounded up to whole Ko:
    // 1024 bytes give 1, 1025 give 2048 / 1024 = 2.
    std::string line = "  " + std::to_string(i + 1) + ". " + CopyDateText(copy.made) + "  " +
                       CopyReleaseText(copy, kReleaseNumber) + "  " +
                       std::to_string((copy.size + 1023) / 1024) + " Ko";
    if (copy.original) {
      line += "  (" + std::string(kOriginalNote) + std::to_string(kReleaseNumber) + ")";
    }
    ui.WriteLine(line);
    ui.WriteLine("     " + copy.path);
    if (const std::string note = CopyNote(copy); !note.empty()) ui.WriteLine("     " + note);
  }
}

// The exit status, after the reports' faults if they could not be written and
// the output's if part of it was lost.
int Ending(const MainForm& form, const ConsoleUi& ui, const ConsoleStreams& streams) {
  // Must run after the last write through ui, as a fault noted later would not reach the exit
  // status.
  if (form.HistoryProblem()) streams.err << VisibleText(*form.HistoryProblem()) << '\n';
  if (form.ReportProblem()) streams.err << VisibleText(*form.ReportProblem()) << '\n';
  if (!ui.OutputFault()) return form.ExitStatus();
  streams.err << OutputLostText(*ui.OutputFault()) << '\n' << std::flush;
  return StatusAfterOutputLost(form.ExitStatus());
}

}  // namespace

int RunConsoleFrontEnd(MainFormOptions options, ConsoleTask task, bool start_without_asking,
                       const ConsoleStreams& streams, std::optional<std::size_t> restore_copy) {
  // Kept aside because options is moved into the form below; the title for ui is also taken before
  // that move.
  const bool dry_run = options.dry_run;
  // Declared before the form that is built on it, so it is destroyed after it.
  ConsoleUi ui(streams.out, streams.err, streams.output_is_terminal,
               options.settings.application_title);
  MainForm form(ui, std::move(options));
  form.Load();
  ui.WriteLine(MainForm::kCaption);
  ui.WriteLine(MainForm::kTitleLines[0]);
  ui.WriteLine(Trimmed(MainForm::kInstructionLines[0]));
  // A trial speaks of the trial, never of an installation.
  ui.WriteLine(dry_run ? "L'essai peut durer quelques minutes" : Trimmed(MainForm::kInstructionLines[1]));

  form.Activate();
  if (form.outcome() != Outcome::kWaiting) return Ending(form, ui, streams);
  if (task == ConsoleTask::kRestore) {
    // The callback answers with an index counted from 0, or with nothing to decline.
    form.RestoreBackup([&](const std::vector<BackupCopy>& copies,
                           std::size_t default_choice) -> std::optional<std::size_t> {
      WriteCopies(ui, copies);
      // A restore_copy of 1 gives index 0; a 0 wraps round to the largest size_t and so fails the
      // range checks, like a number past the end of the list.
      const std::size_t choice = restore_copy ? *restore_copy - 1 : default_choice;
      if (choice < copies.size()) {
        ui.WriteLine("Copie choisie : " + std::to_string(choice + 1) + ", " + copies[choice].path);
        ui.WriteLine("Elle remplacera " + form.Report().catalogue_path + ".");
      }
      // The default copy passes without a question wherever it was made; another one made
      // elsewhere needs a typed answer, so here it is declined before the next test could accept
      // it.
      if (start_without_asking && choice < copies.size() && choice != default_choice &&
          copies[choice].made_elsewhere) {
        ui.WriteLine(kElsewhereNeedsAnswer);
        return std::nullopt;
      }
      // An index out of range goes back to the form unasked, as there is no copy to name in a
      // question.
      if (start_without_asking || choice >= copies.size() ||
          Ask(ui, streams, kRestoreQuestion, Answer::kCancel)) {
        return choice;
      }
      return std::nullopt;
    });
    if (form.outcome() == Outcome::kCancelled) ui.WriteLine(kRestoreCancelled);
    return Ending(form, ui, streams);
  }
  if (const std::optional<std::string> standing = form.CatalogueStanding()) {
    WriteLines(ui, *standing);
  }
  {
    const char* question = dry_run ? kDryRunQuestion : kStartQuestion;
    // With start_without_asking the test stops there and the input is never read.
    if (start_without_asking || Ask(ui, streams, question, Answer::kStart)) {
      // The changes and the account are read only after the click has returned, since they tell
      // what the run did.
      form.BoutonOK_Click();
      WriteSchemaChanges(ui, form.SchemaChanges(), dry_run);
      for (const std::string& line : AccountLines(form.Account(), dry_run)) ui.WriteLine(line);
    } else {
      form.BoutonAnnuler_Click();
      ui.WriteLine(kCancelled);
    }
  }
  return Ending(form, ui, streams);
}

}  // namespace kalimo
