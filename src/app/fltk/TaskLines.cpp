/*
 * Words the results of a trial or a restore, and the backup copies, as French text. The functions
 * keep no state and build their result from their arguments alone. Those for the list return lines
 * in the form TaskWindow::SetLines reads: a leading '\b' marks a bold heading, a tab starts the
 * next column and an empty string is a blank line. The others return plain text for a question, a
 * status sentence or a whole account. Column widths, headings and row contents are built in
 * separate places and must keep the same number and order of columns.
 */
#include "app/fltk/TaskLines.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "app/AccountText.h"
#include "dataupdate/ReleaseNumber.h"

namespace kalimo {
namespace {

// Wide enough for the longest caption, "Sous-groupes de symptômes", indented.
constexpr int kTableColumnPixels = 196;
constexpr int kCountColumnPixels = 78;  // "inchangées" and "supprimées" whole in the list's 14 px
// Characters of a line of names in the list.
constexpr std::size_t kListNamesWidth = 90;

// Starts with a tab so that it can be appended straight to a table's caption. The order must match
// the heading in AccountListLines: 5 read and 2 added begins "\t5\t2".
std::string Counts(const TableCounts& counts) {
  std::string line;
  for (const std::int64_t value : {counts.read, counts.added, counts.changed, counts.unchanged,
                                   counts.refused, counts.passed_over, counts.deleted}) {
    line += "\t" + std::to_string(value);
  }
  return line;
}

// One decimal, with the French decimal comma.
std::string OneDecimal(double value, const char* unit) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", value);
  std::string shown = text.data();
  for (char& c : shown) {
    // Swaps the point for a comma, so 1.5 with "Mo" becomes "1,5 Mo"; a locale that already prints
    // a comma is left as it is.
    if (c == '.') c = ',';
  }
  return shown + " " + unit;
}

std::string MomentText(const std::optional<RunReport::Clock::time_point>& moment) {
  if (!moment) return "date inconnue";
  const std::time_t seconds = RunReport::Clock::to_time_t(*moment);
  std::tm local{};
  // Local time of the machine, written into our own buffer rather than the shared one localtime
  // uses.
  localtime_r(&seconds, &local);
  std::array<char, 32> text{};
  // The text takes 22 bytes in UTF-8, "à" counting for two, so it fits the buffer with its
  // terminator.
  std::strftime(text.data(), text.size(), "%d/%m/%Y à %H:%M:%S", &local);
  return text.data();
}

}  // namespace

std::vector<int> AccountColumnWidths() {
  // One caption column and seven counts, as many as Counts writes.
  std::vector<int> widths(8, kCountColumnPixels);
  widths.front() = kTableColumnPixels;
  return widths;
}

std::vector<std::string> AccountListLines(const RunAccount& account,
                                          const std::vector<std::string>& schema_changes) {
  std::vector<std::string> lines;
  const std::vector<std::string> changes = ChangeLines(account, kListNamesWidth, "      ");
  if (!changes.empty()) {
    lines.push_back("\bCe qui change");
    for (const std::string& line : changes) {
      // Lines that already start with a space keep their own indent; the others are set four
      // spaces in, under the heading.
      lines.push_back(line.starts_with(' ') ? line : "    " + line);
    }
    lines.push_back("");
  }
  lines.push_back(
      "\bSection et table\tlues\tajoutées\tmodifiées\tinchangées\trefusées\tignorées\tsupprimées");
  // Section of the last table listed; still null after the loop when no table had anything to
  // show.
  const std::string* section = nullptr;
  for (const TableCounts& counts : account.Tables()) {
    // Skips a table whose fields, apart from its names, all have their default values, by
    // comparing it with a fresh TableCounts of the same names.
    if (counts == TableCounts{.section = counts.section, .table = counts.table}) continue;
    // A heading is written whenever the section differs from the previous listed one, so tables of
    // a section must be adjacent to share one heading. A section whose tables are all skipped gets
    // none.
    if (section == nullptr || counts.section != *section) {
      section = &counts.section;
      lines.push_back("\b" + counts.section);
    }
    lines.push_back("    " + TableCaption(counts.table) + Counts(counts));
  }
  if (section == nullptr) lines.push_back("Aucune ligne lue.");
  // Refusals kept in detail plus those only counted: 200 and 50 give 250 in the heading, 200 lines
  // and then "... et 50 autres refus".
  const std::int64_t refused =
      static_cast<std::int64_t>(account.Refusals().size()) + account.RefusalsNotDetailed();
  if (refused > 0) {
    lines.push_back("");
    lines.push_back("\bLignes refusées et pourquoi (" + std::to_string(refused) + ")");
    for (const RefusedRow& refusal : account.Refusals()) {
      lines.push_back("    " + refusal.section + " : " + RefusalText(refusal));
    }
    if (account.RefusalsNotDetailed() > 0) {
      lines.push_back("    ... et " + std::to_string(account.RefusalsNotDetailed()) +
                      " autres refus, comptés seulement");
    }
  }
  const std::vector<std::string> failure = FailureLines(account);
  if (!failure.empty()) {
    lines.push_back("");
    // The first failure line serves as the heading, the rest are indented below it.
    lines.push_back("\b" + failure.front());
    for (std::size_t i = 1; i < failure.size(); ++i) lines.push_back("    " + failure[i]);
  }
  if (!schema_changes.empty()) {
    lines.push_back("");
    lines.push_back("\bModifications de structure (sur la copie)");
    for (const std::string& change : schema_changes) lines.push_back("    " + change);
  }
  return lines;
}

// Widths in pixels for the three columns of CopyListLines.
std::vector<int> CopyColumnWidths() { return {230, 200, 150}; }

std::vector<std::string> CopyListLines(const std::vector<BackupCopy>& copies) {
  std::vector<std::string> lines = {"\bCopie faite le\tBase à la mise à jour\tTaille"};
  for (const BackupCopy& copy : copies) {
    const std::string note = CopyNote(copy);
    // The note shares the size column, in brackets, so the row keeps three columns.
    lines.push_back(CopyDateText(copy.made) + "\t" + CopyReleaseColumn(copy) + "\t" +
                    SizeText(copy.size) + (note.empty() ? "" : "  (" + note + ")"));
  }
  return lines;
}

std::string CopyReleaseColumn(const BackupCopy& copy) {
  // Tested first: a problem with the record outweighs whatever `last_update` holds.
  if (copy.record_problem) return "fiche illisible";
  if (copy.last_update) return "N° " + std::to_string(*copy.last_update);
  return "avant la mise à jour N° " + std::to_string(kReleaseNumber);
}

std::string PutBackQuestion(const BackupCopy& copy, const std::string& catalogue_path) {
  std::string text = "Remettre en place la copie du " + CopyDateText(copy.made) + " (" +
                     CopyReleaseText(copy, kReleaseNumber) + ") ?\n" + copy.path +
                     "\nElle remplacera la base de données " + catalogue_path + ".";
  // The sentence about the copy's note is added only when there is one.
  if (const std::string note = CopyNote(copy); !note.empty()) text += "\nCette copie : " + note + ".";
  return text;
}

std::string SizeText(std::uintmax_t bytes) {
  constexpr double kKilo = 1024;
  const auto value = static_cast<double>(bytes);
  if (value < kKilo * kKilo) {
    // Rounds up, so a file that isn't empty never shows as 0 Ko: 1 byte gives 1 Ko, 1500 bytes
    // give 2 Ko.
    return std::to_string((bytes + 1023) / 1024) + " Ko";
  }
  // Below 1024 Mo the size stays in Mo: 1572864 bytes give "1,5 Mo".
  if (value < kKilo * kKilo * kKilo) return OneDecimal(value / (kKilo * kKilo), "Mo");
  return OneDecimal(value / (kKilo * kKilo * kKilo), "Go");
}

std::string OutcomeSentence(const RunReport& report) {
  // Tasks other than a restore get the wording of a trial.
  const bool restore = report.task == RunTask::kRestore;
  switch (report.end) {
    case RunEnd::kSucceeded:
      return restore ? "La copie a été remise en place."
                     : "Essai terminé : la base de données n'a pas été modifiée.";
    case RunEnd::kFailed:
      return restore ? "La copie n'a pas été remise en place."
                     : "L'essai s'est arrêté ; la base de données n'a pas été modifiée.";
    case RunEnd::kRefused:
      return restore ? "Rien n'a été remis en place." : "L'essai n'a pas pu commencer.";
    case RunEnd::kCancelled:
      return restore ? "Remise en place annulée : la base n'a pas changé." : "Essai annulé.";
  }
  return "";  // not reached: the switch names every value
}

// Puts the release, start time, database path and outcome first, then the structure changes if
// there are some, then the account's lines. Each line ends with a line break, and the indents here
// are plain spaces instead of the list's '\b' and tabs.
std::string TrialAccountText(const RunReport& report,
                             const std::vector<std::string>& schema_changes) {
  std::string text = "Essai de la mise à jour N° " + std::to_string(report.release) + " du " +
                     MomentText(report.started) + "\nBase de données : " + report.catalogue_path +
                     "\n" + OutcomeSentence(report) + "\n";
  if (!schema_changes.empty()) {
    text += "Modifications de structure (sur la copie) :\n";
    for (const std::string& change : schema_changes) text += "  " + change + "\n";
  }
  for (const std::string& line :
       AccountLines(report.account, true, report.account.Refusals().size())) {
    text += line + "\n";
  }
  return text;
}

}  // namespace kalimo
