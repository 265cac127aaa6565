// The run's claim on its catalogue before the input checks: the hold that
// keeps every other program from writing it until the stamp (CatalogueHold.h).
#pragma once

#include <optional>
#include <string>

#include "catalogue/CatalogueHold.h"

namespace kalimo {

// Takes the hold into `hold`. The refusal's text when another program holds
// the catalogue past the busy wait; nothing otherwise. A catalogue that
// cannot be held for another reason (missing, wrong password, damaged) is
// left unheld: the input checks tell that fault in their own words.
std::optional<std::string> ClaimCatalogue(std::optional<CatalogueHold>& hold,
                                          const std::string& catalogue_path,
                                          const std::string& database_password);

}  // namespace kalimo
