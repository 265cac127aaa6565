/*
 * Reads the catalogue's path from the profile file and builds the French texts that explain why a
 * path was not taken. The texts are made in layers: MissingCatalogueText puts its headline above
 * SoughtPathLine, which asks WhyNotFound for a cause only when there is a path to examine.
 * WhyNotFound queries the disk itself, so the cause is the one that holds when the text is built.
 */
#include "host/InstallationPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "host/ErrnoText.h"
#include "host/IniFile.h"

namespace kalimo {

std::string CatalogueDatabasePath(const std::string& ini_file_path) {
  return ReadIniValue(ini_file_path, "Files", "DataBase");
}

std::string WhyNotFound(const std::string& path, bool folder_allowed) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return ErrnoText(errno);
  std::string name = std::filesystem::path(path).lexically_normal().filename().string();
  // A path ending in '/' has an empty last part: "/data/base/" gives "" here, and its parent path
  // "/data/base" then gives "base".
  if (name.empty()) {
    name = std::filesystem::path(path).lexically_normal().parent_path().filename().string();
  }
  if (name.starts_with('.')) return "son nom commence par un point : il compte comme caché";
  if (S_ISDIR(status.st_mode) && !folder_allowed) return "c'est un dossier, pas un fichier";
  if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) {
    return "ce n'est ni un fichier ordinaire ni un dossier";
  }
  // Reached only when the entry exists and neither its name nor its kind explains the refusal.
  return "il n'a pas pu être lu";
}

std::string SoughtPathLine(const std::string& ini_file_path, const std::string& key,
                           const std::string& path, bool folder_allowed) {
  if (path.empty()) {
    if (ini_file_path.empty()) return "Aucun chemin n'a été donné.";
    return "La clé « " + key + " » de la section [Files] de " + ini_file_path +
           " est absente ou vide.";
  }
  const std::string origin =
      ini_file_path.empty() ? "" : " (clé « " + key + " » de " + ini_file_path + ")";
  return "Chemin cherché : " + path + origin + " : " + WhyNotFound(path, folder_allowed) + ".";
}

std::string MissingCatalogueText(const std::string& ini_file_path,
                                 const std::string& catalogue_path) {
  return "Le fichier de base de donnée Kalimo.mdb est introuvable\n" +
         SoughtPathLine(ini_file_path, "DataBase", catalogue_path, false);
}

}  // namespace kalimo
