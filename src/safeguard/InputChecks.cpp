#include "safeguard/InputChecks.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/ReleaseReads.h"
#include "host/SpecialFolders.h"
#include "safeguard/ReleaseShape.h"
#include "ui/DisplayText.h"
#include "ui/Ui.h"

namespace kalimo {
namespace {

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// The journal is made beside the catalogue: its folder must take new files.
bool FolderWritable(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

InputCheck Refuse(Ui& ui, const std::string& text) {
  ui.Beep();
  ui.ShowMessage(text);
  return {InputVerdict::kRefused, text};
}

InputCheck CheckCatalogue(Ui& ui, const InputFiles& files, const std::string& connect) {
  const std::string& path = files.catalogue_path;
  if (path.empty() || !OrdinaryFileExists(path)) {
    ui.Beep();
    ui.ShowMessage("Le fichier de base de donnée Kalimo.mdb est introuvable");
    return {InputVerdict::kSchemaUpgradeWouldFail, ""};
  }
  std::optional<Database> catalogue;
  try {
    catalogue.emplace(Engine::OpenDatabase(path, {}, connect));
  } catch (const EngineError& error) {
    ui.Beep();
    ui.ShowMessage(OpenFailureText("Kalimo", error.Number(), error.Description()));
    return {InputVerdict::kSchemaUpgradeWouldFail, ""};
  }
  if (SameFile(path, files.release_path)) {
    return Refuse(ui, "La base de données à mettre à jour " + path +
                          " est la base de données de la mise à jour elle-même.\n"
                          "Corrigez la clé DataBase de Kalimo.ini.");
  }
  try {
    catalogue->CheckWritable();
    if (!FolderWritable(path)) throw EngineError(errors::kReadOnly);
  } catch (const EngineError& error) {
    return Refuse(ui, "La base de données " + path + " ne peut pas être modifiée maintenant.\n" +
                          "Erreur No " + FormatNumber(error.Number()) + "   " + error.Description());
  }
  std::vector<std::string> findings;
  try {
    findings = catalogue->QuickCheck();
  } catch (const EngineError& error) {
    findings.push_back(error.Description());
  }
  if (!findings.empty()) {
    return Refuse(ui, "La base de données " + path + " est endommagée ; elle n'a pas été modifiée.\n" +
                          findings.front());
  }
  return {};
}

InputCheck CheckRelease(Ui& ui, const InputFiles& files, const std::string& connect) {
  const std::string& path = files.release_path;
  if (path.empty() || !OrdinaryFileExists(path)) {
    ui.Beep();
    ui.ShowMessage("Impossible de trouver le fichier " + path);
    return {InputVerdict::kDataUpdateWouldFail, ""};
  }
  std::optional<Database> release;
  try {
    release.emplace(Engine::OpenDatabase(path, {.untrusted = true}, connect));
  } catch (const EngineError& error) {
    if (error.Number() == errors::kWrongPassword) {
      ui.ShowMessage("Mot de passe KalimoUD incorrect");
    } else {
      ui.Beep();
      ui.ShowMessage(OpenFailureText("KalimoUD", error.Number(), error.Description()));
    }
    return {InputVerdict::kDataUpdateWouldFail, ""};
  }
  // The shape first: a table made a view is unsound, not missing.
  std::optional<ShapeFault> fault;
  try {
    fault = CheckReleaseShape(*release);
  } catch (const EngineError& error) {
    fault = ShapeFault{"sqlite_schema", "",
                       "le schéma ne peut pas être lu (Erreur No " + FormatNumber(error.Number()) +
                           "   " + error.Description() + ")"};
  }
  if (fault) return Refuse(ui, ShapeFaultText(path, *fault));
  for (const ReadTable& read : ReleaseReads()) {
    if (read.optional) continue;
    try {
      release->TableDefs(read.name);
    } catch (const EngineError& error) {
      return Refuse(ui, "La base de données de la mise à jour " + path + " ne contient pas la table " +
                            read.name + ".\nErreur No " + FormatNumber(error.Number()) + "   " +
                            error.Description());
    }
  }
  return {};
}

}  // namespace

InputCheck CheckInputs(Ui& ui, const InputFiles& files, const std::string& database_password) {
  const std::string connect = Engine::ConnectString(database_password);
  InputCheck catalogue = CheckCatalogue(ui, files, connect);
  if (catalogue.verdict != InputVerdict::kSound) return catalogue;
  return CheckRelease(ui, files, connect);
}

}  // namespace kalimo
