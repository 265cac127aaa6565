/*
 * Forwards the recordset operations to the implementation object it owns. They reach it through
 * Open, so after Close, or once the recordset has been moved from, they raise kObjectInvalid
 * instead of following a null pointer. The only other state is the fields identity, drawn from a
 * process-wide counter at construction and again when Requery reports changed fields.
 */
#include "catalogue/Recordset.h"

#include <atomic>

#include "catalogue/EngineError.h"
#include "catalogue/detail/RecordsetImpl.h"

namespace kalimo {

namespace {

detail::RecordsetImpl& Open(const std::unique_ptr<detail::RecordsetImpl>& impl) {
  if (!impl) throw EngineError(errors::kObjectInvalid);
  return *impl;
}

// The counter is atomic, so recordsets made at the same moment on different threads still get
// different numbers.
std::uint64_t NewFieldsIdentity() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

Recordset::Recordset(std::unique_ptr<detail::RecordsetImpl> impl)
    : impl_(std::move(impl)), fields_identity_(NewFieldsIdentity()) {}
// The moves and the destructor are defined here because the header only declares RecordsetImpl,
// and unique_ptr needs the complete type to delete it. A move takes the identity number along, so
// positions looked up before it still hold for the target.
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

bool Recordset::Eof() const { return Open(impl_).Eof(); }
bool Recordset::NoMatch() const { return Open(impl_).NoMatch(); }
void Recordset::MoveFirst() { Open(impl_).MoveFirst(); }
void Recordset::MoveNext() { Open(impl_).MoveNext(); }
void Recordset::FindFirst(const std::string& criterion) { Open(impl_).FindFirst(criterion); }
Value Recordset::Field(const std::string& name) const { return Open(impl_).Field(name); }
std::size_t Recordset::FieldPosition(const std::string& name) const {
  return Open(impl_).FieldIndex(name);
}
Value Recordset::FieldAt(std::size_t position) const { return Open(impl_).FieldAtPosition(position); }
std::vector<std::string> Recordset::FieldNames() const { return Open(impl_).FieldNames(); }
void Recordset::SetFieldAt(std::size_t position, const Value& value) { Open(impl_).SetFieldAt(position, value); }
void Recordset::AddNew() { Open(impl_).AddNew(); }
void Recordset::Edit() { Open(impl_).Edit(); }
void Recordset::SetField(const std::string& name, const Value& value) { Open(impl_).SetField(name, value); }
void Recordset::Update() { Open(impl_).Update(); }
std::optional<EngineError> Recordset::TryUpdate() { return Open(impl_).TryUpdate(); }
std::optional<std::size_t> Recordset::TryAddRows(const std::vector<std::string>& fields,
                                                 const std::vector<Value>& values) {
  return Open(impl_).TryAddRows(fields, values);
}
bool Recordset::EditChangesRow() const { return Open(impl_).EditChangesRow(); }
void Recordset::CancelUpdate() { Open(impl_).CancelUpdate(); }
bool Recordset::Requery(const std::vector<Value>& parameters) {
  const bool same_fields = Open(impl_).Requery(parameters);
  // Positions a caller took from FieldPosition may now stand for other fields; the new number
  // tells it to look them up again.
  if (!same_fields) fields_identity_ = NewFieldsIdentity();
  return same_fields;
}
// Destroys the implementation at once; a second Close finds a null pointer and does nothing.
void Recordset::Close() { impl_.reset(); }

}  // namespace kalimo
