// The lines of the small windows' lists, free of any toolkit: the account of
// a trial (what changed by name in plain French, then a table of sections and
// tables with the rows read, added, changed, left, refused, passed over and
// deleted, then every kept refusal with its reason), the copies that can be
// put back (date, release, size) and the kept runs of the history. Columns are apart by
// '\t'; a line starting with '\b' is a heading (TaskWindow::SetLines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/RunHistory.h"
#include "app/RunReport.h"
#include "dataupdate/RunAccount.h"
#include "safeguard/Restore.h"

namespace kalimo {

// Widths in pixels of the account's columns (the table, then seven counts).
std::vector<int> AccountColumnWidths();
std::vector<std::string> AccountListLines(const RunAccount& account,
                                          const std::vector<std::string>& schema_changes);

// Widths of the copies' columns (date, release, size).
std::vector<int> CopyColumnWidths();
// A heading line, then one line a copy, in the order given.
std::vector<std::string> CopyListLines(const std::vector<BackupCopy>& copies);
// The release column: "N° 33", "avant la mise à jour N° 34" for a catalogue
// without a release number, "fiche illisible".
std::string CopyReleaseColumn(const BackupCopy& copy);

// The question asked before a copy is put back: the copy, its date and the catalogue.
std::string PutBackQuestion(const BackupCopy& copy, const std::string& catalogue_path);

// "845 Ko", "1,2 Mo", "3,4 Go": a size as a person reads it.
std::string SizeText(std::uintmax_t bytes);

// How the trial or the restore ended, in plain words.
std::string OutcomeSentence(const RunReport& report);

// The copy of the list's line `line`: the heading is line 1; a click on it,
// or nowhere, keeps the default.
std::size_t ChosenCopy(int line, std::size_t count, std::size_t default_choice);

// Widths of the history's columns (start, task, outcome, releases, reason).
std::vector<int> HistoryColumnWidths();
// The kept runs, one a line: when each started, the task, its outcome, the
// catalogue's release before and after, the reason, the catalogue.
std::vector<std::string> HistoryListLines(const std::vector<KeptReport>& reports);
// "Mise à jour du 17/12/2026 09:05:59": the task's words start the sentence.
std::string RunTitle(const KeptReport& kept);
// One run: what it was and how it ended, then its account as the report keeps it.
std::vector<std::string> HistoryRunLines(const KeptReport& kept);

}  // namespace kalimo
