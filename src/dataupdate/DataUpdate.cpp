/*
 * Brings a catalogue up to date from a release database, section by section. RunDataUpdate opens
 * both files, builds the one DataUpdateRun that the sections share, runs the ordered sections,
 * then the closing ones, and stamps the catalogue last. RunSection wraps each section in its error
 * mode, its labels and its own transaction, and enters an engine error in the run's account before
 * passing it on. Such an error, or a closing section that reports failure, ends the run before the
 * stamp is written.
 */
#include "dataupdate/DataUpdate.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/ErrorModes.h"
#include "catalogue/CommitGuard.h"
#include "dataupdate/DataUpdateRun.h"
#include "dataupdate/Sections.h"
#include "host/Env.h"
#include "host/InstallationPaths.h"
#include "host/SpecialFolders.h"
#include "ui/DisplayText.h"
#include "ui/Ui.h"

namespace kalimo {
namespace {

struct OpenedDatabases {
  Database catalogue;  // written
  Database release;    // only read
};

}  // namespace

// Each row holds the caption, the label to repaint, the error mode to start in and the function to
// run. The link sections share RunLinkSection; a lambda without captures gives each its own link
// description.
const Section kOrderedSections[7] = {
    {"Mise à jour des labos", Label::kStatus2, ErrorMode::kUnguarded, RunLaboratoriesSection},
    {"Mise à jour des remèdes", Label::kStatus1, ErrorMode::kUnguarded, RunRemediesSection},
    {"Mise à jour des questions et symptômes", Label::kStatus1, ErrorMode::kUnguarded,
     RunSymptomsSection},
    {kRemedySymptomLinks.caption, Label::kStatus1, ErrorMode::kUnguarded,
     [](DataUpdateRun& run) { return RunLinkSection(run, kRemedySymptomLinks); }},
    {"Mise à jour des terrains", Label::kStatus1, ErrorMode::kUnguarded, RunTerrainsSection},
    {kSymptomTerrainLinks.caption, Label::kStatus1, ErrorMode::kUnguarded,
     [](DataUpdateRun& run) { return RunLinkSection(run, kSymptomTerrainLinks); }},
    {kTerrainRemedyLinks.caption, Label::kStatus1, ErrorMode::kUnguarded,
     [](DataUpdateRun& run) { return RunLinkSection(run, kTerrainRemedyLinks); }},
};

// These run even when an ordered section has asked to skip ahead.
const Section kClosingSections[5] = {
    {"Mise à jour des points d'acupuncture", Label::kStatus1, ErrorMode::kUnguarded,
     RunAcupuncturePointsSection},
    {"Mise à jour des photos", Label::kStatus1, ErrorMode::kStepTolerant, RunPhotosSection},
    {"Rangement des remèdes", Label::kStatus1, ErrorMode::kStepTolerant, RunOrderingSection},
    // Its first profile is located and keyed step-tolerant, every later one unguarded.
    {"Profils de Nutrithérapie", Label::kStatus1, ErrorMode::kStepTolerant,
     RunNutritionProfilesSection},
    {"Suppression de remèdes périmés", Label::kStatus1, ErrorMode::kStepTolerant,
     RunWithdrawalSection},
};

SectionEnd RunSection(DataUpdateRun& run, const Section& section) {
  run.modes.Switch(section.starts_in);
  run.ui.SetLabel(Label::kStatus1, section.caption);
  run.ui.SetLabel(Label::kStatus2, "");
  run.ui.RepaintLabel(section.repainted);
  run.section = section.caption;
  CommitGuard transaction(run.catalogue);
  run.transaction = &transaction;
  run.rows_since_commit = 0;
  // Declared after the guard and so destroyed before it: run.transaction is null again by the time
  // the guard goes, on a return and on a throw alike, and never points at a dead transaction.
  struct Detach {
    DataUpdateRun& run;
    ~Detach() { run.transaction = nullptr; }
  } detach{run};
  try {
    // The commit follows whatever end the section reports, so the rows of a section that returns
    // kFailed are kept too. It stands inside the try so that a failing commit is also entered
    // under this section's caption.
    const SectionEnd end = section.run(run);
    transaction.Commit();
    return end;
  } catch (const EngineError& error) {
    // A merge step knows the place better and has kept it already.
    run.account.Fail(RunFailure{.section = section.caption,
                                .number = error.Number(),
                                .description = error.Description()});
    throw;
  }
}

namespace {

// Hands the run's account to the caller when the run ends, however it ends.
// What the caller's account held already (the schema upgrade's rows) comes first.
class AccountHandOver {
 public:
  AccountHandOver(DataUpdateRun& run, RunAccount* receiver) : run_(run), receiver_(receiver) {
    if (receiver_ != nullptr) run_.account = std::move(*receiver_);
  }
  AccountHandOver(const AccountHandOver&) = delete;
  AccountHandOver& operator=(const AccountHandOver&) = delete;
  ~AccountHandOver() {
    if (receiver_ != nullptr) *receiver_ = std::move(run_.account);  // a move cannot throw
  }

 private:
  DataUpdateRun& run_;
  RunAccount* receiver_;
};

bool HoldsRoot2(Database& catalogue) {
  Recordset probe = catalogue.OpenRecordset("SELECT IndexRoot FROM Root WHERE IndexRoot=2;",
                                            RecordsetType::kSnapshot);
  const bool found = !probe.Eof();
  probe.Close();
  return found;
}

void StampRelease(Database& catalogue, std::int16_t int_version) {
  CommitGuard transaction(catalogue);
  Recordset systeme =
      catalogue.OpenRecordset("SELECT LastUpdate FROM Systeme;", RecordsetType::kDynaset);
  // With no row in Systeme there is nothing to stamp; the transaction is then committed without a
  // change and the run still counts as completed.
  if (!systeme.Eof()) {
    systeme.Edit();
    systeme.SetField("LastUpdate", Value(static_cast<int>(int_version)));
    systeme.Update();
  }
  systeme.Close();
  try {
    transaction.Commit();
  } catch (const EngineError&) {
    // A stamp whose commit failed is undone, not committed by the closing:
    // release 34 stamped means the run completed.
    try {
      // A failed commit may already have ended the transaction, and a rollback outside one would
      // only raise a second error.
      if (catalogue.InTransaction()) catalogue.Rollback();
    } catch (const EngineError&) {
      // The error that left is the one to tell.
    }
    // Rethrows the commit's error: the inner handler has finished by now, so an error from the
    // rollback does not take its place.
    throw;
  }
}

// Finds and opens the catalogue and the release database; on a failure shows
// it and returns nothing. The release is opened read-only: the run only reads it.
std::optional<OpenedDatabases> OpenDatabases(const DataUpdateContext& context, ErrorModes& modes) {
  Ui& ui = context.ui;
  const std::string& release_path = context.release_path;
  modes.Switch(ErrorMode::kStepTolerant);
  // The release is checked before the catalogue, so when both are missing only the release is
  // reported.
  if (release_path.empty() || !VisibleFileExists(release_path)) {
    ui.Beep();
    ui.ShowMessage("Impossible de trouver le fichier " + release_path);
    return std::nullopt;
  }

  modes.Switch(ErrorMode::kUnguarded);
  const std::string& catalogue_path = context.catalogue_path;
  if (catalogue_path.empty() || !VisibleFileExists(catalogue_path)) {
    ui.Beep();
    ui.ShowMessage(MissingCatalogueText(context.ini_file_path, catalogue_path));
    return std::nullopt;
  }

  const std::string connect = Engine::ConnectString(context.database_password);
  // Step-tolerant openings: any failure to open is told as such, a file that
  // cannot be opened included.
  modes.Switch(ErrorMode::kStepTolerant);
  // An optional lets the opening sit in its own try block while the database lives on after it;
  // the same is done for the release below.
  std::optional<Database> catalogue;
  try {
    catalogue.emplace(Engine::OpenDatabase(catalogue_path, {}, connect));
  } catch (const EngineError& error) {
    ui.Beep();
    ui.ShowMessage(OpenFailureText("Kalimo", error.Number(), error.Description()));
    return std::nullopt;
  }
  std::optional<Database> release;
  try {
    release.emplace(Engine::OpenDatabase(release_path, {.untrusted = true}, connect));
  } catch (const EngineError& error) {
    // Only the release has a message of its own for a wrong password, shown without a beep; for
    // the catalogue that error goes through the general text with number and description.
    if (error.Number() == errors::kWrongPassword) {
      ui.ShowMessage("Mot de passe KalimoUD incorrect");
    } else {
      ui.Beep();
      ui.ShowMessage(OpenFailureText("KalimoUD", error.Number(), error.Description()));
    }
    return std::nullopt;
  }
  return OpenedDatabases{std::move(*catalogue), std::move(*release)};
}

// True when support asked for the plain paths from outside (see kPlainPathsVariable).
bool PlainPathsAsked() {
  const std::optional<std::string> asked = Env::Default().GetVariable(kPlainPathsVariable);
  // Unset, empty and "0" all mean no; any other value means yes, so "1" asks for the plain paths,
  // but so does "no".
  return asked && !asked->empty() && *asked != "0";
}

}  // namespace

// Returns false when a database could not be found or opened, which the user has then been told,
// or when a closing section reports kFailed. An engine error raised later, by a section or the
// stamp, leaves as an exception instead.
bool RunDataUpdate(const DataUpdateContext& context) {
  Ui& ui = context.ui;
  ErrorModes modes;
  std::optional<OpenedDatabases> databases = OpenDatabases(context, modes);
  if (!databases) return false;
  Database& catalogue = databases->catalogue;
  Database& release = databases->release;

  modes.Switch(ErrorMode::kUnguarded);
  DataUpdateRun run{ui, catalogue, release, modes};
  // Declared after `run` and so destroyed before it, while the account it moves out still exists.
  // Both the early return and an exception pass through it.
  const AccountHandOver hand_over(run, context.account);
  run.tuning = context.tuning;
  // The variable can only switch the fast paths off: they are on when the context allows them and
  // the variable does not object.
  catalogue.SetFastPaths(FastPaths(context.fast_paths && !PlainPathsAsked()));
  // Looked up before the first section writes, so the answer describes the catalogue as the run
  // found it.
  run.root2 = HoldsRoot2(catalogue);

  for (const Section& section : kOrderedSections) {
    // The skip leaves out only the ordered sections still to come; those already run have
    // committed their work.
    if (RunSection(run, section) == SectionEnd::kSkipToClosing) break;
  }
  for (const Section& section : kClosingSections) {
    switch (RunSection(run, section)) {
      case SectionEnd::kNext:
      // Already among the closing sections, a request to skip to them changes nothing and the next
      // one runs.
      case SectionEnd::kSkipToClosing:
        break;
      case SectionEnd::kFailed:
        // Leaves before the stamp, so LastUpdate keeps its old value although the earlier sections
        // are committed.
        return false;
    }
  }

  modes.Switch(ErrorMode::kUnguarded);
  ui.SetLabel(Label::kStatus1, "");
  ui.SetLabel(Label::kStatus2, "");
  ui.RepaintLabel(Label::kStatus1);
  release.Close();
  try {
    StampRelease(catalogue, context.int_version);
  } catch (const EngineError& error) {
    // The stamp runs outside RunSection, so its failure has to be entered in the account here,
    // under the table's name since no section applies. The rethrow then lets the hand-over pass
    // the account to the caller.
    run.account.Fail(RunFailure{
        .table = "Systeme", .number = error.Number(), .description = error.Description()});
    throw;
  }
  catalogue.Close();
  return true;
}

}  // namespace kalimo
