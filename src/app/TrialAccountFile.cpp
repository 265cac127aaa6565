/*
 * Turns the report of a trial into French text and writes it to the chosen path. The text is built
 * whole in memory before the file is touched, and a system error during the save becomes a result
 * with a sentence for the box rather than an exception. Dates are given in local time.
 */
#include "app/TrialAccountFile.h"

#include <array>
#include <ctime>
#include <system_error>

#include "app/AccountText.h"
#include "app/ReportFile.h"
#include "app/TaskLines.h"
#include "host/ErrnoText.h"

namespace kalimo {
namespace {

std::string MomentText(const std::optional<RunReport::Clock::time_point>& moment) {
  // A report without a start time still gives a complete account.
  if (!moment) return "date inconnue";
  const std::time_t seconds = RunReport::Clock::to_time_t(*moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%d/%m/%Y à %H:%M:%S", &local);
  return text.data();
}

}  // namespace

std::string TrialAccountText(const RunReport& report,
                             const std::vector<std::string>& schema_changes) {
  std::string text = "Essai de la mise à jour N° " + std::to_string(report.release) + " du " +
                     MomentText(report.started) + "\nBase de données : " + report.catalogue_path +
                     "\n" + OutcomeSentence(report) + "\n";
  if (!schema_changes.empty()) {
    text += "Modifications de structure (sur la copie) :\n";
    for (const std::string& change : schema_changes) text += "  " + change + "\n";
  }
  // The limit passed is the account's own number of refusals, so the list is not cut short: 250
  // refusals give a limit of 250.
  for (const std::string& line :
       AccountLines(report.account, true, report.account.Refusals().size())) {
    text += line + "\n";
  }
  return text;
}

std::string ProposedAccountName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 64> name{};
  // The time is that of the call, year first so that names sort by date, without '/' or ':': 17
  // December 2026 at 09:05:59 gives essai-kalimo-2026-12-17-090559.txt.
  std::strftime(name.data(), name.size(), "essai-kalimo-%Y-%m-%d-%H%M%S.txt", &local);
  return name.data();
}

SavedAccount SaveTrialAccount(const std::string& path, const RunReport& report,
                              const std::vector<std::string>& schema_changes) {
  try {
    WriteFileWhole(path, TrialAccountText(report, schema_changes));
  } catch (const std::system_error& error) {
    return {.saved = false,
            .message = "Le compte rendu n'a pas pu être enregistré dans " + path + " : " +
                       ErrnoText(error.code()) + "."};
  }
  return {.saved = true,
          .message = "Le compte rendu de l'essai a été enregistré dans " + path + "."};
}

}  // namespace kalimo
