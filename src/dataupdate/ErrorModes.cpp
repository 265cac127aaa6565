/*
 * Sets how later steps treat an engine error.
 */
#include "dataupdate/ErrorModes.h"

namespace kalimo {

void ErrorModes::Switch(ErrorMode mode) {
  mode_ = mode;
  // Happens even when `mode` is already in force.
  recorded_.reset();
}

}  // namespace kalimo
