/*
 * Builds field access by name or position and a non-throwing update on FieldNames, SetField and
 * Update, and gives TryAddRows and Requery bodies that ignore their arguments.
 */
#include "catalogue/detail/RecordsetImpl.h"

#include <utility>

#include "catalogue/detail/SqlText.h"

namespace kalimo::detail {

size_t RecordsetImpl::FieldIndex(const std::string& name) const {
  const std::vector<std::string>& names = FieldNames();
  for (size_t i = 0; i < names.size(); ++i) {
    // The first match wins when names differ only in case.
    if (EqualsNoCase(names[i], name)) return i;
  }
  throw EngineError(errors::kItemNotFound);
}

void RecordsetImpl::SetFieldAt(size_t position, const Value& value) {
  const std::vector<std::string>& names = FieldNames();
  if (position >= names.size()) throw EngineError(errors::kItemNotFound);
  SetField(names[position], value);
}

std::optional<EngineError> RecordsetImpl::TryUpdate() {
  try {
    Update();
  } catch (EngineError& e) {
    // Only an EngineError becomes a result; other exceptions still leave TryUpdate. An empty
    // optional means Update succeeded.
    return std::move(e);
  }
  return std::nullopt;
}

std::optional<size_t> RecordsetImpl::TryAddRows(const std::vector<std::string>&,
                                                const std::vector<Value>&) {
  return std::nullopt;
}

bool RecordsetImpl::Requery(const std::vector<Value>&) { throw EngineError(errors::kNotSupported); }

}  // namespace kalimo::detail
