/*
 * Tries to take the run's hold on the catalogue and turns a refusal caused by a lock into the
 * French text shown to the user.
 */
#include "safeguard/CatalogueClaim.h"

#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "ui/DisplayText.h"

namespace kalimo {

namespace {

std::string BusyText(const std::string& catalogue_path, const EngineError& error) {
  return "La base de données " + catalogue_path + " ne peut pas être modifiée maintenant.\n" +
         "Erreur No " + FormatNumber(error.Number()) + "   " + error.Description() + "\n" +
         "Elle est utilisée par un autre programme : fermez-le, puis relancez la mise à jour. "
         "Elle n'a pas été modifiée.";
}

}  // namespace

std::optional<std::string> ClaimCatalogue(std::optional<CatalogueHold>& hold,
                                          const std::string& catalogue_path,
                                          const std::string& database_password) {
  try {
    hold.emplace(catalogue_path, Engine::ConnectString(database_password));
  } catch (const EngineError& error) {
    // Other errors return the same empty result as success. An emplace that throws leaves `hold`
    // empty, so only `hold` itself tells the caller whether the catalogue is held.
    if (error.Number() != errors::kDatabaseLocked) return std::nullopt;
    return BusyText(catalogue_path, error);
  }
  return std::nullopt;
}

}  // namespace kalimo
