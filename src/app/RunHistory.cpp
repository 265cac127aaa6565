/*
 * Stores each run's report as a JSON file and turns the stored files back into French text.
 * KeepReport writes the new file first and prunes afterwards; KeptFiles supplies the sorted list
 * that both the pruning and ReadHistory depend on. Order comes from the file names alone, not from
 * modification times, so the name pattern and KeptFileName must change together. ReadHistory sorts
 * the files into readable reports and passed-over paths, and HistoryText and LastRunText word that
 * result for the terminal and the windows.
 */
#include "app/RunHistory.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <system_error>

#include "app/ReportFile.h"
#include "app/TerminalText.h"
#include "host/Utf8.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "kalimo-update";

// 20261217-090559-123456-4711.json: the moment it was kept (UTC, to the
// microsecond, never the same twice in a process), then the process, so
// that names sort by time and two runs never share one.
const std::regex& KeptName() {
  // Compiled once, at the first call. KeptFiles matches it against the whole name, so a longer
  // name such as one ending in ".json.tmp" is neither listed nor pruned.
  static const std::regex name(R"(\d{8}-\d{6}-\d{6}-\d+\.json)");
  return name;
}

std::string KeptFileName() {
  using Microseconds = std::chrono::microseconds;
  static std::chrono::time_point<RunReport::Clock, Microseconds> last{};
  auto now = std::chrono::time_point_cast<Microseconds>(RunReport::Clock::now());
  // A second call within the same microsecond, or after the clock was set back, takes the moment
  // just after the last one used, so names from one process keep rising.
  if (now <= last) now = last + Microseconds(1);
  last = now;
  // The part below the second, 0 to 999999. It is padded to six digits below, so 42 becomes 000042
  // and text order stays time order.
  const auto fraction = now.time_since_epoch().count() % 1000000;
  const std::time_t seconds = RunReport::Clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::array<char, 64> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &utc);
  std::array<char, 16> tail{};
  std::snprintf(tail.data(), tail.size(), "-%06d-", static_cast<int>(fraction));
  return std::string(text.data(), length) + tail.data() + std::to_string(getpid()) + ".json";
}

// The kept reports' names, oldest first.
std::vector<fs::path> KeptFiles(const std::string& folder) {
  std::vector<fs::path> files;
  // A folder that is missing or cannot be opened sets the error and ends the loop at once, which
  // gives an empty list instead of an exception.
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // A directory that happens to bear a report's name is left out, so the pruning never tries to
    // remove it.
    if (std::regex_match(name, KeptName()) && entry->is_regular_file(error)) {
      files.push_back(entry->path());
    }
  }
  // All paths share the folder, so the names decide. Date, time and microseconds have fixed
  // widths; the process number, whose width varies, counts only between equal moments.
  std::ranges::sort(files);
  return files;
}

std::optional<KeptReport> ReadKept(const fs::path& path) {
  const std::optional<std::string> whole = ReadReportText(path.string());
  if (!whole) return std::nullopt;
  std::optional<ReportReadBack> report = ReadReportJson(*whole);
  if (!report) return std::nullopt;
  // KeptReport is an aggregate with a base, so the first value fills the ReportReadBack part and
  // the second the path.
  return KeptReport{std::move(*report), path.string()};
}

// Characters, not bytes, so that accented columns line up.
std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t used = CharacterCount(text);
  // A text wider than its column is kept whole: the row shifts, but nothing is cut.
  return used >= width ? text : text + std::string(width - used, ' ');
}

std::string PassedOverText(const std::vector<std::string>& files) {
  std::string text = "Fichiers passés (plus de " + std::to_string(kReportBytesAtMost / (1 << 20)) +
                     " Mo, ou pas un compte rendu) :";
  for (const std::string& file : files) text += "\n  " + OneLine(file);
  return text;
}

}  // namespace

std::string LocalDateText(std::optional<std::time_t> moment) {
  if (!moment) return "date inconnue";
  std::tm local{};
  localtime_r(&*moment, &local);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%d/%m/%Y %H:%M:%S", &local);
  return text.data();
}

std::string TaskText(const std::string& task) {
  if (task == "update") return "mise à jour";
  if (task == "dry-run") return "essai";
  if (task == "restore") return "remise en place";
  // A word this version does not know is shown as it stands, so it may hold anything a file holds;
  // HistoryText and LastRunText pass it through OneLine for that reason.
  return task;
}

std::string OutcomeText(const std::string& outcome) {
  if (outcome == "succeeded") return "réussite";
  if (outcome == "failed") return "échec";
  if (outcome == "cancelled") return "annulation";
  if (outcome == "refused") return "refus";
  return outcome;
}

std::string CatalogueReleasesText(const KeptReport& kept) {
  const auto shown = [](const std::optional<int>& release) {
    return release ? std::to_string(*release) : std::string("—");
  };
  return shown(kept.catalogue_release_before) + " → " + shown(kept.catalogue_release_after);
}

// A line break in a report never looks like another run.
std::string OneLine(const std::string& text) { return VisibleText(text); }

std::string ReasonLine(const std::string& text) {
  std::string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Drops the first half of a CR LF pair so that the pair gives one blank: "a\r\nb" becomes "a
    // b". A lone CR or LF gives a blank too.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    line += text[at] == '\n' || text[at] == '\r' ? ' ' : text[at];
  }
  // The breaks must be gone by now, since VisibleText would show them escaped.
  return VisibleText(line);
}

std::optional<std::string> HistoryFolder(const Env& env) {
  // The XDG base directory rules ignore a relative path.
  const std::optional<std::string> state = env.GetVariable("XDG_STATE_HOME");
  // An unset, empty or relative value falls through to $HOME, which must be absolute as well.
  if (state && state->starts_with('/')) return (fs::path(*state) / kFolderName).string();
  const std::optional<std::string> home = env.GetVariable("HOME");
  if (home && home->starts_with('/')) {
    return (fs::path(*home) / ".local" / "state" / kFolderName).string();
  }
  return std::nullopt;
}

void KeepReport(const std::string& folder, const RunReport& report) {
  // A folder already there is no error; any other trouble throws a filesystem_error, which is a
  // std::system_error.
  fs::create_directories(folder);
  // Written before anything is removed, so an exception here leaves the older reports in place.
  WriteFileWhole((fs::path(folder) / KeptFileName()).string(),
                 ReportJson(report));
  const std::vector<fs::path> files = KeptFiles(folder);
  // Also protects the unsigned subtraction below, which would wrap round with fewer files than the
  // limit. With 23 files the loop removes indexes 0 to 2, the oldest three.
  if (files.size() <= kReportsKept) return;
  for (std::size_t i = 0; i < files.size() - kReportsKept; ++i) {
    std::error_code error;
    // A file already gone, removed by another run for instance, sets no error here.
    fs::remove(files[i], error);
    if (error) throw std::system_error(error, files[i].string());
  }
}

History ReadHistory(const std::string& folder) {
  History history;
  const std::vector<fs::path> files = KeptFiles(folder);
  // KeptFiles gives the oldest first; walking it backwards puts the newest at the front, where
  // LastRunText looks for it.
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    if (std::optional<KeptReport> kept = ReadKept(*file)) {
      history.reports.push_back(std::move(*kept));
    } else {
      history.passed_over.push_back(file->string());
    }
  }
  return history;
}

std::vector<KeptReport> KeptReports(const std::string& folder) {
  return ReadHistory(folder).reports;
}

std::string HistoryText(const std::optional<std::string>& folder) {
  if (!folder) return "Aucun dossier pour les comptes rendus : ni $XDG_STATE_HOME ni $HOME.\n";
  const History history = ReadHistory(*folder);
  std::string text;
  if (history.reports.empty()) {
    text = "Aucun compte rendu gardé dans " + *folder + ".\n";
  } else {
    text = "Comptes rendus gardés dans " + *folder + " (le plus récent d'abord) :\n";
  }
  for (const KeptReport& kept : history.reports) {
    // The widths fit the longest known texts: "remise en place" has 15 characters, "annulation" 10
    // and "33 → 34" 7.
    text += LocalDateText(kept.started) + "  " + Padded(OneLine(TaskText(kept.task)), 15) + "  " +
            Padded(OneLine(OutcomeText(kept.outcome)), 10) + "  " +
            Padded(CatalogueReleasesText(kept), 7) + "  " + OneLine(kept.catalogue) + "\n";
    if (!kept.reason.empty()) text += "    Raison : " + ReasonLine(kept.reason) + "\n";
  }
  if (!history.passed_over.empty()) text += PassedOverText(history.passed_over) + "\n";
  return text;
}

std::string LastRunText(const std::optional<std::string>& folder) {
  // Without a folder the history is empty, so the sentence says that no run was kept.
  const History history = folder ? ReadHistory(*folder) : History{};
  std::string text = "Dernière opération : aucune n'a été gardée.";
  if (!history.reports.empty()) {
    const KeptReport& last = history.reports.front();
    text = "Dernière opération : " + OneLine(TaskText(last.task)) + " du " +
           LocalDateText(last.started) + ", " + OneLine(OutcomeText(last.outcome)) + ".";
  }
  if (!history.passed_over.empty()) {
    text += " (" + std::to_string(history.passed_over.size()) +
            " fichier(s) passé(s) : voir kalimo-update --history)";
  }
  return text;
}

std::string ReportNotKeptText(const std::string& folder, const std::string& reason) {
  return "Le compte rendu n'a pas pu être gardé dans " + folder + " : " + reason +
         " ; l'opération n'en dépend pas.";
}

}  // namespace kalimo
