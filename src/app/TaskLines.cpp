/*
 * Builds the text lines of the window's lists: the counts of a run, the copies to choose from and
 * the kept runs. A tab separates columns and a leading \b begins a heading line, so the column
 * widths must follow the layout of the matching lines. HistoryRunLines reuses AccountListLines for
 * a run read back from its file, and ChosenCopy turns a line of CopyListLines back into an index.
 */
#include "app/TaskLines.h"

#include <array>
#include <cstdio>
#include <utility>

#include "app/AccountText.h"
#include "app/RunHistory.h"
#include "dataupdate/ReleaseNumber.h"

namespace kalimo {
namespace {

// Wide enough for the longest caption, "Sous-groupes de symptômes", indented.
constexpr int kTableColumnPixels = 196;
constexpr int kCountColumnPixels = 78;  // "inchangées" and "supprimées" whole in the list's 14 px
// Characters of a line of names in the list.
constexpr std::size_t kListNamesWidth = 90;

std::string Counts(const TableCounts& counts) {
  std::string line;
  // The tab comes before each value, so the result can be appended directly to a table's caption.
  for (const std::int64_t value : CountValues(counts)) line += "\t" + std::to_string(value);
  return line;
}

// The heading of the counts' table: "Section et table", then each count's column.
std::string CountsHeading() {
  std::string heading = "\bSection et table";
  for (const char* column : kCountColumns) heading += "\t" + std::string(column);
  return heading;
}

// One decimal, with the French decimal comma.
std::string OneDecimal(double value, const char* unit) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", value);
  std::string shown = text.data();
  for (char& c : shown) {
    // snprintf writes the point of the C locale; a comma from another locale passes unchanged.
    if (c == '.') c = ',';
  }
  return shown + " " + unit;
}

}  // namespace

std::vector<int> AccountColumnWidths() {
  // One column for the caption and seven for the counts: 196 + 7 × 78 = 742 pixels in all. A count
  // added to the table needs one more here.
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
      // A line that already starts with a blank keeps its own indent; the others get the four
      // blanks that the table rows have too.
      lines.push_back(line.starts_with(' ') ? line : "    " + line);
    }
    lines.push_back("");
  }
  lines.push_back(CountsHeading());
  const std::vector<SectionTables> sections = CountedSections(account);
  for (const SectionTables& section : sections) {
    lines.push_back("\b" + section.section);
    for (const TableCounts* counts : section.tables) {
      lines.push_back("    " + TableCaption(counts->table) + Counts(*counts));
    }
  }
  // The heading of the counts stands even when nothing was read, with this sentence in place of
  // rows.
  if (sections.empty()) lines.push_back("Aucune ligne lue.");
  // Rows kept in detail plus those only counted: 50 and 12 give 62 in the heading, and the last
  // line then speaks of the 12 others.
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
    // The first line serves as the heading, the rest is indented below it; front() needs the test
    // for emptiness above.
    lines.push_back("\b" + failure.front());
    for (std::size_t i = 1; i < failure.size(); ++i) lines.push_back("    " + failure[i]);
  }
  // Left out for a kept run, for which HistoryRunLines passes an empty list.
  if (!schema_changes.empty()) {
    lines.push_back("");
    lines.push_back("\bModifications de structure (sur la copie)");
    for (const std::string& change : schema_changes) lines.push_back("    " + change);
  }
  return lines;
}

// One width for each of the three columns of CopyListLines.
std::vector<int> CopyColumnWidths() { return {230, 200, 150}; }

std::vector<std::string> CopyListLines(const std::vector<BackupCopy>& copies) {
  std::vector<std::string> lines = {"\bCopie faite le\tBase à la mise à jour\tTaille"};
  for (const BackupCopy& copy : copies) {
    const std::string note = CopyNote(copy);
    lines.push_back(CopyDateText(copy.made) + "\t" + CopyReleaseColumn(copy) + "\t" +
                    SizeText(copy.size) + (note.empty() ? "" : "  (" + note + ")"));
  }
  return lines;
}

std::string CopyReleaseColumn(const BackupCopy& copy) {
  // Tested first: a copy whose record has a problem is shown as unreadable even if it has a
  // release.
  if (copy.record_problem) return "fiche illisible";
  if (copy.last_update) return "N° " + std::to_string(*copy.last_update);
  return "avant la mise à jour N° " + std::to_string(kReleaseNumber);
}

std::string PutBackQuestion(const BackupCopy& copy, const std::string& catalogue_path) {
  std::string text = "Remettre en place la copie du " + CopyDateText(copy.made) + " (" +
                     CopyReleaseText(copy, kReleaseNumber) + ") ?\n" + copy.path +
                     "\nElle remplacera la base de données " + catalogue_path + ".";
  // The note is added only when there is one, so an ordinary copy's question ends with the
  // catalogue's path.
  if (const std::string note = CopyNote(copy); !note.empty()) text += "\nCette copie : " + note + ".";
  return text;
}

std::string SizeText(std::uintmax_t bytes) {
  constexpr double kKilo = 1024;
  const auto value = static_cast<double>(bytes);
  if (value < kKilo * kKilo) {
    // Rounds up, so that a file of 1 byte shows "1 Ko" and only an empty one "0 Ko"; 1025 bytes
    // give 2.
    return std::to_string((bytes + 1023) / 1024) + " Ko";
  }
  // 1572864 bytes are 1.5 times 1024 × 1024 and show as "1,5 Mo".
  if (value < kKilo * kKilo * kKilo) return OneDecimal(value / (kKilo * kKilo), "Mo");
  return OneDecimal(value / (kKilo * kKilo * kKilo), "Go");
}

std::string OutcomeSentence(const RunReport& report) {
  // Any task but a restore gets the trial's wording, which says that the database was not changed;
  // the sentences therefore suit a dry run and a restore only.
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

std::size_t ChosenCopy(int line, std::size_t count, std::size_t default_choice) {
  if (line < 2 || static_cast<std::size_t>(line - 2) >= count) return default_choice;
  return static_cast<std::size_t>(line - 2);
}

std::vector<std::string> HistoryListLines(const std::vector<KeptReport>& reports) {
  // The order of these columns must match the fields joined below.
  std::vector<std::string> lines{"\bDébut\tOpération\tIssue\tN° avant → après\tRaison\tBase"};
  for (const KeptReport& kept : reports) {
    lines.push_back(LocalDateText(kept.started) + "\t" + TaskText(kept.task) + "\t" +
                    OutcomeText(kept.outcome) + "\t" + CatalogueReleasesText(kept) + "\t" +
                    ReasonLine(kept.reason) + "\t" + kept.catalogue);
  }
  return lines;
}

std::string RunTitle(const KeptReport& kept) {
  std::string title = TaskText(kept.task) + " du " + LocalDateText(kept.started);
  // Raises an ASCII first letter only: "mise à jour" becomes "Mise à jour". The first byte of an
  // accented letter lies outside a to z and is left alone, so the UTF-8 stays whole.
  if (!title.empty() && title.front() >= 'a' && title.front() <= 'z') title.front() -= 'a' - 'A';
  return title;
}

std::vector<std::string> HistoryRunLines(const KeptReport& kept) {
  std::vector<std::string> lines{
      "\b" + RunTitle(kept),
      "Issue : " + OutcomeText(kept.outcome),
      "Base de données : " + kept.catalogue,
      "Données N° avant → après : " + CatalogueReleasesText(kept)};
  if (!kept.reason.empty()) lines.push_back("Raison : " + ReasonLine(kept.reason));
  lines.push_back("");
  // Returns early, so that a run that touched no row shows one sentence and not an empty table.
  if (kept.account.Empty()) {
    lines.push_back("Aucune ligne n'a été lue ni écrite.");
    return lines;
  }
  // A report read back holds no schema changes, hence the empty list. The returned vector lives
  // until the loop ends, so its lines can be moved out.
  for (std::string& line : AccountListLines(kept.account, {})) lines.push_back(std::move(line));
  return lines;
}

std::vector<int> HistoryColumnWidths() { return {140, 100, 75, 125, 220}; }

}  // namespace kalimo
