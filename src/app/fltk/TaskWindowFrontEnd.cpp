/*
 * Opens one small window per call, wires its buttons to local lambdas and runs the FLTK event loop
 * until the window is closed, then returns a status. The trial starts its run inside the button's
 * callback, while the restore starts it from the function body and waits for the choice in a
 * nested event loop inside the run. The lambdas hold references to locals of the running function,
 * so window, form and flags must outlive the loops. Errors from the form's handlers are parked in
 * `escaped`, and Finish rethrows them after hiding the window.
 */
#include "app/fltk/TaskWindowFrontEnd.h"

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>

#include <exception>
#include <iostream>
#include <optional>
#include <utility>

#include "app/BoxLabelsUi.h"
#include "app/ExitStatus.h"
#include "app/RunHistory.h"
#include "app/TaskLines.h"
#include "app/TerminalText.h"
#include "app/TrialAccountFile.h"
#include "app/fltk/FltkUi.h"
#include "app/fltk/MessageBox.h"
#include "app/fltk/TaskWindow.h"
#include "app/fltk/WindowFrontEndParts.h"
#include "app/fltk/WindowManager.h"

namespace kalimo {
namespace {

constexpr const char* kTrialCaption = "Essai de la mise à jour de KALIMOWARE";
constexpr const char* kTrialTitle = "Essai sans modifier la base";
constexpr const char* kRestoreCaption = "Remise en place de la copie de KALIMOWARE";
constexpr const char* kRestoreWindowTitle = "Remettre la copie d'avant la mise à jour";
constexpr const char* kHistoryCaption = "Historique des mises à jour de KALIMOWARE";
constexpr const char* kHistoryTitle = "Historique des mises à jour";
// The hint in show_list quotes this text by hand, so the two have to change together.
constexpr const char* kShowAccountText = "Voir le compte rendu";
constexpr const char* kBackToListText = "Retour à la liste";

// Shows the window as the update's window is shown, then runs the start-up
// checks before any event is handled.
void OpenAndCheck(TaskWindow& window, FltkUi& ui, MainForm& form, std::exception_ptr& escaped) {
  form.Load();
  window.CenterOnScreen();
  window.show();
  // The frame hints are written on the X window, which exists only after show().
  SetDialogFrame(window, true);
  Fl::flush();
  Guarded(ui, escaped, [&] { form.Activate(); });
}

// What the restore's window waits for while it shows the copies.
enum class Decision { kPending, kPutBack, kCancel };

// The one place that shows the copies and waits for the person's choice,
// which the window's buttons set in `decision`.
MainForm::CopyChoice CopyChooser(TaskWindow& window, const Decision& decision,
                                 const MainForm& form) {
  // RestoreBackup calls this from inside the run, so its caller stays blocked while the person
  // chooses. The captures are references: window, decision and form must outlive the returned
  // function.
  return [&window, &decision, &form](const std::vector<BackupCopy>& copies,
                                     std::size_t default_choice) -> std::optional<std::size_t> {
    window.SetLines(CopyListLines(copies), static_cast<int>(default_choice) + 2);
    window.label(Label::kWait).SetText("Choisissez la copie, puis « Remettre cette copie ».");
    window.label(Label::kWait).redraw();
    window.act_button().activate();
    window.act_button().take_focus();
    while (decision == Decision::kPending && window.shown()) Fl::wait();
    window.act_button().deactivate();
    // The copy being written cannot be left half-way.
    if (decision == Decision::kPutBack) window.close_button().deactivate();
    window.label(Label::kWait).SetText("");
    // The loop above has ended, so the cleared label and the greyed buttons are painted by hand
    // here.
    window.redraw();
    Fl::flush();
    const std::size_t choice = ChosenCopy(window.SelectedLine(), copies.size(), default_choice);
    // Both a cancel and a window hidden during the wait end here, since only the act button sets
    // kPutBack.
    if (decision != Decision::kPutBack) return std::nullopt;
    const std::string question = PutBackQuestion(copies[choice], form.Report().catalogue_path);
    // A no gives up the restore as a cancel does; RunRestoreWindow turns the close button on again
    // afterwards.
    if (!AskYesNo(question, kRestoreTitle, &window)) return std::nullopt;
    return choice;
  };
}

// The window gone, the faults of the kept and asked-for reports on standard
// error, then the status.
int Finish(TaskWindow& window, const MainForm& form, const std::exception_ptr& escaped) {
  window.hide();
  Fl::flush();
  // An escaped error takes the place of the status, and the report faults below are then not
  // printed.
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

// The trial's account as text where the person chooses, through the
// desktop's file chooser opened in the home folder; the box tells where.
void AskAndSaveTrialAccount(const MainForm& form, const Env& env) {
  const std::optional<std::string> home = env.GetVariable("HOME");
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
  chooser.title("Enregistrer le compte rendu de l'essai");
  chooser.filter("Texte\t*.txt");
  chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM | Fl_Native_File_Chooser::NEW_FOLDER);
  // Only an absolute HOME is used; when it is unset or relative the chooser picks its own starting
  // folder.
  if (home && home->starts_with('/')) chooser.directory(home->c_str());
  chooser.preset_file(ProposedAccountName().c_str());
  // 1: cancelled, -1: the chooser failed, and said why.
  const int chosen = chooser.show();
  if (chosen == 1) return;
  if (chosen == -1 || chooser.filename() == nullptr || *chooser.filename() == '\0') {
    ShowMessageBox(std::string("Le sélecteur de fichiers n'a pas pu s'ouvrir : ") +
                       (chooser.errmsg() != nullptr ? chooser.errmsg() : "raison inconnue") + ".",
                   kTrialTitle, MessageIcon::kWarning, nullptr);
    return;
  }
  const SavedAccount saved =
      SaveTrialAccount(chooser.filename(), form.Report(), form.SchemaChanges());
  ShowMessageBox(saved.message, kTrialTitle,
                 saved.saved ? MessageIcon::kNone : MessageIcon::kWarning, nullptr);
}

}  // namespace

int RunTrialWindow(MainFormOptions options) {
  const ScreenTwips screen = OpenScreen();
  options.dry_run = true;
  // Copied now because `options` is moved into the form below, while ShowOutcome needs the folder
  // at the end of the run.
  const std::optional<std::string> history = options.history_folder;
  // This refers to the object behind the pointer, so the move of `options` leaves it valid; `env`
  // must not be null.
  const Env& env = *options.env;
  TaskWindow window(screen.x, screen.y, kTrialCaption, kTrialTitle, "Démarrer l'essai",
                    "Enregistrer le compte rendu");
  // The title is read here, before the move. With kKeep the loop below does not ask the ui whether
  // it was unloaded: it ends on `closing`, `escaped` or a hidden window.
  FltkUi ui(window, options.settings.application_title, FltkUi::OnUnload::kKeep);
  BoxLabelsUi box_labels(ui);
  MainForm form(box_labels, std::move(options));
  std::exception_ptr escaped;
  bool closing = false;

  window.SetLastRun(LastRunText(history));
  window.SetColumnWidths(AccountColumnWidths());
  window.SetLines({"L'essai fait toute la mise à jour sur une copie temporaire de la base,",
                   "puis montre ce qu'elle changerait. La base elle-même n'est pas modifiée.", "",
                   "Cliquez sur « Démarrer l'essai »."});
  window.save_button().deactivate();
  window.on_act = [&] {
    // What a click cannot do while the trial runs looks so.
    window.act_button().deactivate();
    window.close_button().deactivate();
    window.redraw();
    Guarded(ui, escaped, [&] { form.BoutonOK_Click(); });
    // Done before the outcome is looked at, so the window can be closed again after a failure too.
    window.close_button().activate();
    // Still waiting after the click means that the form has not left its starting state, so the
    // start is offered again.
    if (form.outcome() == Outcome::kWaiting) window.act_button().activate();
    if (form.outcome() == Outcome::kWaiting || escaped) return;
    window.SetLines(AccountListLines(form.Account(), form.SchemaChanges()));
    if (!form.Account().Empty()) window.save_button().activate();
    ShowOutcome(window, form, history);
  };
  window.on_save = [&] { AskAndSaveTrialAccount(form, env); };
  // The close box and "Fermer" cancel a trial not started, and are set
  // aside while it runs.
  window.on_close = [&] {
    if (form.RunUnderWay()) return;
    // The cancel goes to the form only when nothing has run, so closing after a trial keeps that
    // trial's outcome and exit status.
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
  BoxLabelsUi box_labels(ui);
  MainForm form(box_labels, std::move(options));
  std::exception_ptr escaped;
  bool closing = false;
  Decision decision = Decision::kPending;

  window.SetLastRun(LastRunText(history));
  window.SetColumnWidths(CopyColumnWidths());
  window.act_button().deactivate();
  // This only sets the flag; the nested loop in CopyChooser sees it once Fl::wait returns and goes
  // on from there.
  window.on_act = [&] { decision = Decision::kPutBack; };
  window.on_close = [&] {
    // While the copies wait for a choice, closing cancels; while the copy is
    // being written, it is set aside.
    if (form.RunUnderWay() && decision != Decision::kPending) return;
    // Two loops may be waiting: `decision` ends the one in CopyChooser, and `closing` then skips
    // the final one, so one click is enough.
    decision = Decision::kCancel;
    closing = true;
  };

  const MainForm::CopyChoice choose = CopyChooser(window, decision, form);

  OpenAndCheck(window, ui, form, escaped);
  if (form.outcome() != Outcome::kWaiting) closing = true;
  if (!closing) {
    window.SetLines({"Recherche des copies de la base..."});
    Fl::flush();
    // This returns when the restore is over or given up; meanwhile clicks are handled by the event
    // loops run inside it.
    Guarded(ui, escaped, [&] { form.RestoreBackup(choose); });
    window.close_button().activate();
    ShowOutcome(window, form, history);
    window.close_button().take_focus();
  }
  while (!closing && !escaped && window.shown()) Fl::wait();
  return Finish(window, form, escaped);
}

int RunHistoryWindow(const std::optional<std::string>& folder) {
  const ScreenTwips screen = OpenScreen();
  TaskWindow window(screen.x, screen.y, kHistoryCaption, kHistoryTitle, kShowAccountText, "");
  // Read once, before the window opens: runs kept later do not appear until it is reopened.
  const std::vector<KeptReport> reports =
      folder ? KeptReports(*folder) : std::vector<KeptReport>{};
  bool closing = false;
  bool showing_run = false;

  const auto show_list = [&](int selected) {
    showing_run = false;
    window.SetColumnWidths(HistoryColumnWidths(), true);
    window.SetLines(HistoryListLines(reports), selected);
    window.act_button().copy_label(kShowAccountText);
    // on_act takes a report by index, so with none kept the button has to stay off.
    if (reports.empty()) window.act_button().deactivate();
    window.label(Label::kWait).SetText(
        reports.empty() ? "Aucune opération n'a été gardée."
                        : "Choisissez une opération, puis « Voir le compte rendu ».");
    window.redraw();
  };
  int shown_line = 2;
  window.on_act = [&] {
    if (showing_run) {
      show_list(shown_line);
      return;
    }
    // The heading is line 1; a click on it, or nowhere, shows the newest run.
    const int line = window.SelectedLine();
    shown_line = line >= 2 ? line : 2;
    const KeptReport& kept = reports[static_cast<std::size_t>(shown_line - 2)];
    showing_run = true;
    window.SetColumnWidths(AccountColumnWidths());
    window.SetLines(HistoryRunLines(kept));
    window.act_button().copy_label(kBackToListText);
    window.label(Label::kWait).SetText(RunTitle(kept) + " : " + OutcomeText(kept.outcome));
    window.redraw();
  };
  window.on_close = [&] { closing = true; };

  window.SetLastRun(folder ? "Comptes rendus gardés dans " + *folder
                           : "Aucun dossier pour les comptes rendus : ni $XDG_STATE_HOME ni $HOME.");
  show_list(reports.empty() ? 0 : 2);
  window.CenterOnScreen();
  window.show();
  SetDialogFrame(window, true);
  window.act_button().take_focus();
  while (!closing && window.shown()) Fl::wait();
  window.hide();
  Fl::flush();
  return kStatusCompleted;
}

}  // namespace kalimo
