#include "app/fltk/TaskWindowFrontEnd.h"

#include <FL/Fl.H>

#include <array>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <utility>

#include "app/ReportFile.h"
#include "app/RunHistory.h"
#include "app/TerminalText.h"
#include "app/fltk/FltkUi.h"
#include "app/fltk/MessageBox.h"
#include "app/fltk/TaskLines.h"
#include "app/fltk/TaskWindow.h"
#include "app/fltk/WindowFrontEndParts.h"
#include "app/fltk/WindowManager.h"
#include "host/ErrnoText.h"

namespace kalimo {
namespace {

constexpr const char* kTrialCaption = "Essai de la mise à jour de KALIMOWARE";
constexpr const char* kTrialTitle = "Essai sans modifier la base";
constexpr const char* kRestoreCaption = "Remise en place de la copie de KALIMOWARE";
constexpr const char* kRestoreWindowTitle = "Remettre la copie d'avant la mise à jour";

// Shows the window as the update's window is shown, then runs the start-up
// checks before any event is handled.
void OpenAndCheck(TaskWindow& window, FltkUi& ui, MainForm& form, std::exception_ptr& escaped) {
  form.Load();
  window.CenterOnScreen();
  window.show();
  SetDialogFrame(window);
  Fl::flush();
  Guarded(ui, escaped, [&] { form.Activate(); });
}

// The window gone, the faults of the kept and asked-for reports on standard
// error, then the status.
// The copy of the list's line `line`: the heading is line 1; a click on it,
// or nowhere, keeps the default.
std::size_t ChosenCopy(int line, std::size_t count, std::size_t default_choice) {
  if (line < 2 || static_cast<std::size_t>(line - 2) >= count) return default_choice;
  return static_cast<std::size_t>(line - 2);
}

int Finish(TaskWindow& window, const MainForm& form, const std::exception_ptr& escaped) {
  window.hide();
  Fl::flush();
  if (escaped) std::rethrow_exception(escaped);
  if (form.HistoryProblem()) std::cerr << VisibleText(*form.HistoryProblem()) << '\n';
  if (form.ReportProblem()) std::cerr << VisibleText(*form.ReportProblem()) << '\n';
  return form.ExitStatus();
}

// The outcome where the wait text stood, and the history's last run again.
void ShowOutcome(TaskWindow& window, const MainForm& form,
                 const std::optional<std::string>& history) {
  window.label(Label::kWait).SetText(OutcomeSentence(form.Report()));
  window.label(Label::kStatus1).SetText("");
  window.label(Label::kStatus2).SetText("");
  window.SetLastRun(LastRunText(history));
  window.act_button().deactivate();
  window.redraw();
}

// The trial's account as text in the user's home folder; the box tells where.
void SaveTrialAccount(const MainForm& form, const Env& env) {
  const std::optional<std::string> home = env.GetVariable("HOME");
  if (!home || !home->starts_with('/')) {
    ShowMessageBox("Le compte rendu n'a pas pu être enregistré : aucun dossier personnel ($HOME).",
                   kTrialTitle, MessageIcon::kWarning, nullptr);
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 64> name{};
  std::strftime(name.data(), name.size(), "essai-kalimo-%Y-%m-%d-%H%M%S.txt", &local);
  const std::string path = (std::filesystem::path(*home) / name.data()).string();
  try {
    WriteFileWhole(path, TrialAccountText(form.Report(), form.SchemaChanges()));
  } catch (const std::system_error& error) {
    ShowMessageBox("Le compte rendu n'a pas pu être enregistré dans " + path + " : " +
                       ErrnoText(error.code()) + ".",
                   kTrialTitle, MessageIcon::kWarning, nullptr);
    return;
  }
  ShowMessageBox("Le compte rendu de l'essai a été enregistré dans " + path + ".", kTrialTitle,
                 MessageIcon::kNone, nullptr);
}

}  // namespace

int RunTrialWindow(MainFormOptions options) {
  const ScreenTwips screen = OpenScreen();
  options.dry_run = true;
  const std::optional<std::string> history = options.history_folder;
  const Env& env = *options.env;
  TaskWindow window(screen.x, screen.y, kTrialCaption, kTrialTitle, "Démarrer l'essai",
                    "Enregistrer le compte rendu");
  FltkUi ui(window, options.settings.application_title, FltkUi::OnUnload::kKeep);
  MainForm form(ui, std::move(options));
  std::exception_ptr escaped;
  bool closing = false;

  window.SetLastRun(LastRunText(history));
  window.SetColumnWidths(AccountColumnWidths());
  window.SetLines({"L'essai fait toute la mise à jour sur une copie temporaire de la base,",
                   "puis montre ce qu'elle changerait. La base elle-même n'est pas modifiée.", "",
                   "Cliquez sur « Démarrer l'essai »."});
  window.save_button().deactivate();
  window.on_act = [&] {
    Guarded(ui, escaped, [&] { form.BoutonOK_Click(); });
    if (form.outcome() == Outcome::kWaiting || escaped) return;
    window.SetLines(AccountListLines(form.Account(), form.SchemaChanges()));
    if (!form.Account().Empty()) window.save_button().activate();
    ShowOutcome(window, form, history);
  };
  window.on_save = [&] { SaveTrialAccount(form, env); };
  // The close box and "Fermer" cancel a trial not started, and are set
  // aside while it runs.
  window.on_close = [&] {
    if (form.RunUnderWay()) return;
    if (form.outcome() == Outcome::kWaiting) {
      Guarded(ui, escaped, [&] { form.BoutonAnnuler_Click(); });
    }
    closing = true;
  };

  OpenAndCheck(window, ui, form, escaped);
  // A failed start-up check has shown its box: nothing more to show.
  if (form.outcome() != Outcome::kWaiting) closing = true;
  window.act_button().take_focus();
  while (!closing && !escaped && window.shown()) Fl::wait();
  return Finish(window, form, escaped);
}

int RunRestoreWindow(MainFormOptions options) {
  const ScreenTwips screen = OpenScreen();
  const std::optional<std::string> history = options.history_folder;
  TaskWindow window(screen.x, screen.y, kRestoreCaption, kRestoreWindowTitle,
                    "Remettre cette copie", "");
  FltkUi ui(window, options.settings.application_title, FltkUi::OnUnload::kKeep);
  MainForm form(ui, std::move(options));
  std::exception_ptr escaped;
  bool closing = false;
  enum class Decision { kPending, kPutBack, kCancel };
  Decision decision = Decision::kPending;

  window.SetLastRun(LastRunText(history));
  window.SetColumnWidths(CopyColumnWidths());
  window.act_button().deactivate();
  window.on_act = [&] { decision = Decision::kPutBack; };
  window.on_close = [&] {
    // While the copies wait for a choice, closing cancels; while the copy is
    // being written, it is set aside.
    if (form.RunUnderWay() && decision != Decision::kPending) return;
    decision = Decision::kCancel;
    closing = true;
  };

  // The one place that shows the copies and waits for the person's choice.
  const MainForm::CopyChoice choose =
      [&](const std::vector<BackupCopy>& copies,
          std::size_t default_choice) -> std::optional<std::size_t> {
    window.SetLines(CopyListLines(copies), static_cast<int>(default_choice) + 2);
    window.label(Label::kWait).SetText("Choisissez la copie, puis « Remettre cette copie ».");
    window.label(Label::kWait).redraw();
    window.act_button().activate();
    window.act_button().take_focus();
    while (decision == Decision::kPending && window.shown()) Fl::wait();
    window.act_button().deactivate();
    window.label(Label::kWait).SetText("");
    window.redraw();
    Fl::flush();
    const std::size_t choice = ChosenCopy(window.SelectedLine(), copies.size(), default_choice);
    if (decision != Decision::kPutBack) return std::nullopt;
    const std::string question = PutBackQuestion(copies[choice], form.Report().catalogue_path);
    if (!AskYesNo(question, kRestoreTitle, &window)) return std::nullopt;
    return choice;
  };

  OpenAndCheck(window, ui, form, escaped);
  if (form.outcome() != Outcome::kWaiting) closing = true;
  if (!closing) {
    window.SetLines({"Recherche des copies de la base..."});
    Fl::flush();
    Guarded(ui, escaped, [&] { form.RestoreBackup(choose); });
    ShowOutcome(window, form, history);
    window.close_button().take_focus();
  }
  while (!closing && !escaped && window.shown()) Fl::wait();
  return Finish(window, form, escaped);
}

}  // namespace kalimo
