/*
 * Reads the release a catalogue records for itself and words it for the console. The overload
 * taking a path opens the file and hands the connection to the other one, which does the query.
 * StandingText takes the result as it is, an empty value meaning no release.
 */
#include "safeguard/CatalogueStanding.h"

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"

namespace kalimo {

std::optional<std::int32_t> LastUpdateOf(Database& database) {
  try {
    Recordset systeme =
        database.OpenRecordset("SELECT LastUpdate FROM Systeme;", RecordsetType::kSnapshot);
    if (systeme.Eof()) return std::nullopt;
    const Value value = systeme.Field("LastUpdate");
    // Null and 0 both count as no release, so callers never have to treat 0 as a number to
    // compare.
    if (value.IsNull() || value.AsInteger() == 0) return std::nullopt;
    return static_cast<std::int32_t>(value.AsInteger());
  } catch (const EngineError&) {
    // A catalogue older than the release fields has no release of its own.
    return std::nullopt;
  }
}

std::optional<std::int32_t> LastUpdateOf(const std::string& path,
                                         const std::string& database_password) {
  // Opened outside any try block, so a failure to open reaches the caller, while an EngineError
  // from the query becomes an empty result.
  Database database =
      Engine::OpenDatabase(path, {.read_only = true}, Engine::ConnectString(database_password));
  return LastUpdateOf(database);
}

std::string StandingText(const std::string& catalogue_path, std::optional<std::int32_t> current,
                         int release) {
  std::string text = "Base de données : " + catalogue_path + "\n";
  text += current ? "Mise à jour actuelle : N° " + std::to_string(*current) + "\n"
                  : std::string("Mise à jour actuelle : aucune\n");
  text += "Mise à jour apportée : N° " + std::to_string(release) + "\n";
  // With release 34, a catalogue at 34 or 35 gets this extra line; one at 33, or without a
  // release, does not.
  if (current && *current >= release) {
    text += "La base de données est déjà à la mise à jour N° " + std::to_string(*current) +
            " : la mise à jour est refaite, elle complète une mise à jour interrompue.\n";
  }
  return text;
}

}  // namespace kalimo
