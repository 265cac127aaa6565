/*
 * Holds in memory the tallies, refusal details, name lists and first failure of a data update.
 * Once a detail list is full, further entries only raise a counter. Keys, names and failure values
 * are shortened as they are stored, while descriptions are kept whole.
 */
#include "dataupdate/RunAccount.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/Recordset.h"
#include "host/Utf8.h"

namespace kalimo {

TableCounts& RunAccount::Counts(std::string_view section, std::string_view table) {
  // Both texts must match, so a table written in two sections has separate counts for each.
  for (TableCounts& counts : tables_) {
    if (counts.section == section && counts.table == table) return counts;
  }
  TableCounts& counts = tables_.emplace_back();
  counts.section = section;
  counts.table = table;
  return counts;
}

void RunAccount::Refuse(const TableCounts& counts, std::string key, std::string field, int number,
                        std::string description) {
  if (refusals_.size() >= kDetailedRefusals) {
    ++refusals_not_detailed_;
    return;
  }
  refusals_.push_back(RefusedRow{counts.section, counts.table, CutText(key), std::move(field),
                                 number, std::move(description)});
}

void RunAccount::Name(NamedChange change, std::string_view name) {
  NamedRows& rows = named_[static_cast<std::size_t>(change)];
  if (rows.names.size() >= kNamedRows) {
    ++rows.not_named;
    return;
  }
  rows.names.push_back(CutText(name));
}

void RunAccount::CountNotNamed(NamedChange change, std::int64_t rows) {
  // A zero or negative amount is ignored, so the total never goes down.
  if (rows > 0) named_[static_cast<std::size_t>(change)].not_named += rows;
}

bool RunAccount::NoNamedChange() const {
  // Total includes rows counted without a name.
  return std::ranges::all_of(named_, [](const NamedRows& rows) { return rows.Total() == 0; });
}

void RunAccount::Fail(RunFailure failure) {
  if (failure_) return;
  failure.key = CutText(failure.key);
  failure.value = CutText(failure.value);
  failure_ = std::move(failure);
}

std::string CutText(std::string_view text, std::size_t characters) {
  const std::size_t kept = FirstCharactersLength(text, characters);
  // The mark comes on top of the limit: 250 characters become 200 plus the mark. Cutting that
  // result again gives the same text, so a key from AccountValueText can pass through Refuse
  // unchanged.
  if (kept == text.size()) return std::string(text);
  return std::string(text.substr(0, kept)) + "…";
}

std::string AccountValueText(const Value& value) {
  if (value.IsNull()) return "Null";
  if (value.IsBytes()) return "<" + std::to_string(value.AsBytes().size()) + " octets>";
  return CutText(value.AsText());
}

std::string SourceValueText(const Recordset& source, const std::string& field) {
  try {
    return AccountValueText(source.Field(field));
  } catch (const EngineError&) {
    return {};
  }
}

}  // namespace kalimo
