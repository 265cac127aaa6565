/*
 * Changes the error mode and runs row updates under it.
 */
#include "catalogue/ErrorModes.h"

#include "catalogue/Recordset.h"

namespace kalimo {

void ErrorModes::Switch(ErrorMode mode) {
  mode_ = mode;
  recorded_.reset();
}

bool ErrorModes::UpdateStep(Recordset& row) {
  if (mode_ == ErrorMode::kUnguarded) {
    row.Update();
    return true;
  }
  std::optional<EngineError> refusal;
  if (!Step([&] { refusal = row.TryUpdate(); })) return false;  // a closed recordset still raises
  if (!refusal) return true;
  // TryUpdate returned this error instead of throwing it, so Try never tested it: the run-ending
  // check is repeated here.
  if (refusal->EndsRun()) throw *refusal;
  Record(*refusal);
  return false;
}

}  // namespace kalimo
