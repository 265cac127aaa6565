/*
 * Writes a RunReport as JSON and reads such JSON back for the history. ReportJson assembles the
 * document from one small builder per part; ReadReportJson takes it apart with matching readers
 * that rebuild the RunAccount through its own methods. Most keys are spelled out on both sides and
 * must be changed on both; those under "changes" come from ReportChangeKey for writer and reader
 * alike. Writing puts null where there is nothing to tell, and reading accepts null, a missing key
 * or a value of the wrong kind without failing.
 */
#include "app/RunReport.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace kalimo {
namespace {

using nlohmann::json;

// These words are stored in the kept files, and OutcomeText compares against them: changing one
// would leave older reports showing the raw word.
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

// Stored words too, matched by TaskText in the history.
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

// A braced list of pairs that each start with a string becomes a JSON object, not an array of
// arrays.
json Error(int number, const std::string& description) {
  return {{"number", number}, {"description", description}};
}

// A moment that was never set is written as null, so the key is there either way.
json Moment(const std::optional<RunReport::Clock::time_point>& moment) {
  return moment ? json(IsoUtcText(*moment)) : json(nullptr);
}

// Empty becomes null, and TextOf turns null back into an empty string, so the round trip loses
// nothing.
json OptionalText(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

json OptionalNumber(const std::optional<std::int32_t>& number) {
  return number ? json(*number) : json(nullptr);
}

json Tables(const RunAccount& account) {
  // Starting from an explicit array makes an account without tables come out as [] and not as
  // null.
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
    // The count can be larger than the number of names; ReadChanges hands the difference back to
    // the account.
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
  // Null tells a reader that no failure was recorded, as opposed to an object with empty fields.
  if (!account.Failure()) return nullptr;
  const RunFailure& failure = *account.Failure();
  return {{"section", failure.section}, {"table", failure.table},
          {"key", failure.key},         {"field", failure.field},
          {"value", failure.value},     {"error", Error(failure.number, failure.description)}};
}


// What the reading gives back of a value of the wrong kind: nothing, empty or 0.
std::optional<std::time_t> ParseIsoUtc(const json& text) {
  if (!text.is_string()) return std::nullopt;
  std::tm utc{};
  const std::string value = text.get<std::string>();
  if (strptime(value.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc) == nullptr) return std::nullopt;
  // timegm takes the fields as UTC, as the trailing Z says; mktime would shift them by the local
  // time zone.
  return timegm(&utc);
}

std::string TextOf(const json& object, const char* key) {
  // Asking for a json value, not a string, is what keeps this from throwing: value() with a string
  // default raises a type error when the key holds a number. The object itself must be a JSON
  // object, which callers check first.
  const json value = object.value(key, json());
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::int64_t CountOf(const json& object, const char* key) {
  const json value = object.value(key, json());
  // A fraction such as 3.5 is not an integer and gives 0, like a missing key.
  return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

std::optional<int> NumberOf(const json& object, const char* key) {
  const json value = object.value(key, json());
  // Unlike CountOf, tells an absent number from a real 0, which the releases before and after
  // need.
  if (!value.is_number_integer()) return std::nullopt;
  return value.get<int>();
}

// The members of the array under `key`, objects only.
std::vector<json> ObjectsOf(const json& document, const char* key) {
  const json list = document.value(key, json::array());
  std::vector<json> objects;
  // Something other than an array is replaced by an empty one, so a damaged part yields no rows
  // and the rest of the report is still read.
  for (const json& row : list.is_array() ? list : json::array()) {
    if (row.is_object()) objects.push_back(row);
  }
  return objects;
}

void ReadTables(const json& document, RunAccount& account) {
  for (const json& row : ObjectsOf(document, "tables")) {
    TableCounts& counts = account.Counts(TextOf(row, "section"), TextOf(row, "table"));
    counts.read = CountOf(row, "read");
    counts.added = CountOf(row, "added");
    counts.changed = CountOf(row, "changed");
    counts.unchanged = CountOf(row, "unchanged");
    counts.refused = CountOf(row, "refused");
    counts.passed_over = CountOf(row, "passed_over");
    counts.deleted = CountOf(row, "deleted");
  }
}

void ReadRefusals(const json& document, RunAccount& account) {
  for (const json& row : ObjectsOf(document, "refusals")) {
    // May still be of another kind when the key exists, hence the is_object tests below: TextOf
    // and CountOf would throw on it.
    const json error = row.value("error", json::object());
    const TableCounts& counts = account.Counts(TextOf(row, "section"), TextOf(row, "table"));
    account.Refuse(counts, TextOf(row, "key"), TextOf(row, "field"),
                   static_cast<int>(error.is_object() ? CountOf(error, "number") : 0),
                   error.is_object() ? TextOf(error, "description") : std::string());
  }
}

void ReadChanges(const json& document, RunAccount& account) {
  const json changes = document.value("changes", json::object());
  if (!changes.is_object()) return;
  for (const NamedChange change : kNamedChanges) {
    const json rows = changes.value(ReportChangeKey(change), json::object());
    // Only this list is given up; the other changes are still read.
    if (!rows.is_object()) continue;
    const json names = rows.value("names", json::array());
    std::int64_t named = 0;
    for (const json& name : names.is_array() ? names : json::array()) {
      // Names past the limit, and entries that are not text, are not counted in `named`, so the
      // line after the loop still accounts for them.
      if (!name.is_string() || named >= static_cast<std::int64_t>(RunAccount::kNamedRows)) continue;
      account.Name(change, name.get<std::string>());
      ++named;
    }
    // With a count of 12 and 10 names taken, 2 are handed over as counted only.
    account.CountNotNamed(change, CountOf(rows, "count") - named);
  }
}

}  // namespace

// Part of the file format: Changes writes under these keys and ReadChanges looks them up, so a new
// word here would hide the lists of reports already kept.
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
  // The text takes 20 characters and its terminator, well within the buffer.
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

std::string ReportJson(const RunReport& report) {
  // The order here is for the reader of the code: nlohmann's json keeps object keys sorted, so the
  // file lists them alphabetically.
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
  // Indents by two and leaves accents as they are. The replace handler matters because paths can
  // hold bytes that are not UTF-8, on which the default handler throws.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool IsReportJson(const std::string& text) {
  // With exceptions turned off, text that does not parse gives a discarded value, which is not an
  // object and fails the first test.
  const json document = json::parse(text, nullptr, false);
  // Each contains() must come before its lookup: on a const document, operator[] with a missing
  // key is undefined behaviour.
  return document.is_object() && document.contains("format") &&
         document["format"].is_number_integer() && document.contains("task") &&
         document["task"].is_string() && document.contains("outcome") &&
         document["outcome"].is_string();
}

std::optional<ReportReadBack> ReadReportJson(const std::string& text) {
  const json document = json::parse(text, nullptr, false);
  // Looser than IsReportJson: neither "format" nor "task" is required, and even a null "outcome"
  // passes and reads as empty.
  if (!document.is_object() || !document.contains("outcome")) return std::nullopt;
  ReportReadBack report;
  report.started = ParseIsoUtc(document.value("started", json()));
  // A run that has no start is dated by its end.
  if (!report.started) report.started = ParseIsoUtc(document.value("ended", json()));
  report.task = TextOf(document, "task");
  report.outcome = TextOf(document, "outcome");
  report.catalogue = TextOf(document, "catalogue");
  report.release = NumberOf(document, "release").value_or(0);
  report.reason = TextOf(document, "reason");
  // The reason wins when both are there; the refusal stands in for it otherwise.
  if (report.reason.empty()) report.reason = TextOf(document, "refusal");
  report.catalogue_release_before = NumberOf(document, "catalogue_release_before");
  report.catalogue_release_after = NumberOf(document, "catalogue_release_after");
  ReadTables(document, report.account);
  ReadRefusals(document, report.account);
  ReadChanges(document, report.account);
  return report;
}

}  // namespace kalimo
