// Where the update finds the catalogue: the path named by key "DataBase" of
// section "Files" of Kalimo.ini; and the texts that tell what was sought
// there when it is not found.
#pragma once

#include <string>

namespace kalimo {

// The catalogue's path as Kalimo.ini gives it; empty when the key is missing.
std::string CatalogueDatabasePath(const std::string& ini_file_path);

// Why no file or folder the search would accept stands at `path`, in French:
// the system's cause, a hidden name, a folder where a file is wanted.
std::string WhyNotFound(const std::string& path, bool folder_allowed);

// The line that follows a "not found" message: the key of [Files] of
// Kalimo.ini when it is empty, else the path sought, where it comes from and
// why it was not taken.
std::string SoughtPathLine(const std::string& ini_file_path, const std::string& key,
                           const std::string& path, bool folder_allowed);

// "Le fichier de base de donnée Kalimo.mdb est introuvable", then the line
// naming what was sought.
std::string MissingCatalogueText(const std::string& ini_file_path,
                                 const std::string& catalogue_path);

}  // namespace kalimo
