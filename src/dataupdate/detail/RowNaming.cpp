#include "dataupdate/detail/RowNaming.h"

#include <string>

#include "catalogue/EngineError.h"

namespace kalimo::detail {
namespace {

// Numbers compare by value (a key read as 3 and as 3.0 is the same group).
bool SameValue(const Value& a, const Value& b) {
  const bool numbers = (a.IsInteger() || a.IsDouble()) && (b.IsInteger() || b.IsDouble());
  return numbers ? a.AsDouble() == b.AsDouble() : a == b;
}

// "Arnica → Arnica montana", "Arnica (groupe 1 → 7)", or both.
std::string ChangeText(const RowNames& names, const std::vector<Value>& before,
                       const Value& name, const Value& moved) {
  std::string text = AccountValueText(name);
  if (!SameValue(before[0], name)) text = AccountValueText(before[0]) + " → " + text;
  if (before.size() > 1 && !SameValue(before[1], moved)) {
    text += " (" + names.moved_caption + " " + AccountValueText(before[1]) + " → " +
            AccountValueText(moved) + ")";
  }
  return text;
}

}  // namespace

std::vector<Value> NamedValuesBefore(const MergeStep& step, const Recordset& row) {
  if (!step.names || !step.names->changed) return {};
  std::vector<Value> before;
  try {
    before.push_back(row.Field(step.names->name_field));
    if (!step.names->moved_field.empty()) before.push_back(row.Field(step.names->moved_field));
  } catch (const EngineError&) {
    return {};  // the row is written as ever; it is only counted
  }
  return before;
}

void NameRow(RunAccount& account, const MergeStep& step, const Recordset& source,
             RowOutcome outcome, const std::vector<Value>& before) {
  if (!step.names) return;
  const RowNames& names = *step.names;
  if (outcome == RowOutcome::kAdded && names.added) {
    // Beyond the kept names a row is only counted: its name is not read.
    const bool full = account.Named(*names.added).names.size() >= RunAccount::kNamedRows;
    account.Name(*names.added, full ? std::string() : SourceValueText(source, names.name_field));
    return;
  }
  if (outcome != RowOutcome::kChanged || !names.changed || before.empty()) return;
  try {
    const Value name = source.Field(names.name_field);
    const Value moved = names.moved_field.empty() ? Value() : source.Field(names.moved_field);
    const bool renamed = !SameValue(before[0], name);
    const bool shifted = before.size() > 1 && !SameValue(before[1], moved);
    if (renamed || shifted) account.Name(*names.changed, ChangeText(names, before, name, moved));
  } catch (const EngineError&) {
    // A value that cannot be read again leaves the row counted, not named.
  }
}

}  // namespace kalimo::detail
