#include "app/RunReport.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace kalimo {
namespace {

using nlohmann::json;

const char* EndName(RunEnd end) {
  switch (end) {
    case RunEnd::kSucceeded:
      return "succeeded";
    case RunEnd::kFailed:
      return "failed";
    case RunEnd::kCancelled:
      return "cancelled";
    case RunEnd::kRefused:
      return "refused";
  }
  return "failed";  // not reached: the switch names every value
}

const char* TaskName(RunTask task) {
  switch (task) {
    case RunTask::kUpdate:
      return "update";
    case RunTask::kDryRun:
      return "dry-run";
    case RunTask::kRestore:
      return "restore";
  }
  return "update";  // not reached: the switch names every value
}

json Error(int number, const std::string& description) {
  return {{"number", number}, {"description", description}};
}

json Moment(const std::optional<RunReport::Clock::time_point>& moment) {
  return moment ? json(IsoUtcText(*moment)) : json(nullptr);
}

json OptionalText(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

json OptionalNumber(const std::optional<std::int32_t>& number) {
  return number ? json(*number) : json(nullptr);
}

json Tables(const RunAccount& account) {
  json tables = json::array();
  for (const TableCounts& counts : account.Tables()) {
    tables.push_back({{"section", counts.section},
                      {"table", counts.table},
                      {"read", counts.read},
                      {"added", counts.added},
                      {"changed", counts.changed},
                      {"unchanged", counts.unchanged},
                      {"refused", counts.refused},
                      {"passed_over", counts.passed_over},
                      {"deleted", counts.deleted}});
  }
  return tables;
}


// Every list of named rows, an empty one too: its count and its kept names.
json Changes(const RunAccount& account) {
  json changes = json::object();
  for (const NamedChange change : kNamedChanges) {
    const NamedRows& rows = account.Named(change);
    changes[ReportChangeKey(change)] = {{"count", rows.Total()}, {"names", rows.names}};
  }
  return changes;
}

json Refusals(const RunAccount& account) {
  json refusals = json::array();
  for (const RefusedRow& refusal : account.Refusals()) {
    refusals.push_back({{"section", refusal.section},
                        {"table", refusal.table},
                        {"key", refusal.key},
                        {"field", refusal.field},
                        {"error", Error(refusal.number, refusal.description)}});
  }
  return refusals;
}

json Failure(const RunAccount& account) {
  if (!account.Failure()) return nullptr;
  const RunFailure& failure = *account.Failure();
  return {{"section", failure.section}, {"table", failure.table},
          {"key", failure.key},         {"field", failure.field},
          {"value", failure.value},     {"error", Error(failure.number, failure.description)}};
}

}  // namespace

const char* ReportChangeKey(NamedChange change) {
  switch (change) {
    case NamedChange::kRemedyAdded:
      return "remedies_added";
    case NamedChange::kRemedyWithdrawn:
      return "remedies_withdrawn";
    case NamedChange::kRemedyRenamedOrMoved:
      return "remedies_renamed_or_moved";
    case NamedChange::kSymptomAdded:
      return "symptoms_added";
  }
  return "";  // not reached: the switch names every value
}

std::string IsoUtcText(RunReport::Clock::time_point moment) {
  const std::time_t seconds = RunReport::Clock::to_time_t(moment);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

std::string ReportJson(const RunReport& report) {
  const json document = {
      {"format", 1},
      {"release", report.release},
      {"task", TaskName(report.task)},
      {"catalogue", report.catalogue_path},
      {"started", Moment(report.started)},
      {"ended", Moment(report.ended)},
      {"outcome", EndName(report.end)},
      {"error", report.error_number ? Error(*report.error_number, report.error_description)
                                    : json(nullptr)},
      {"changes", Changes(report.account)},
      {"tables", Tables(report.account)},
      {"refusals", Refusals(report.account)},
      {"refusals_not_detailed", report.account.RefusalsNotDetailed()},
      {"failure", Failure(report.account)},
      {"refusal", OptionalText(report.refusal)},
      {"reason", OptionalText(report.reason)},
      {"catalogue_release_before", OptionalNumber(report.catalogue_release_before)},
      {"catalogue_release_after", OptionalNumber(report.catalogue_release_after)},
      {"copies_deleted", report.copies_deleted},
      {"settings_not_understood", report.settings_not_understood},
  };
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace kalimo
