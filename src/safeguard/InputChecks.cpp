#include "safeguard/InputChecks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string_view>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/ReleaseReads.h"
#include "host/ErrnoText.h"
#include "host/InstallationPaths.h"
#include "host/SpecialFolders.h"
#include "host/Utf8.h"
#include "safeguard/ReleaseChecksum.h"
#include "safeguard/ReleaseShape.h"
#include "ui/DisplayText.h"
#include "ui/Ui.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// Longer findings are cut there: the quick check quotes whole pages' worth.
constexpr std::size_t kFindingLength = 200;

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// The errno that keeps `path` from being written by this user, if any.
std::optional<int> WriteRefusal(const fs::path& path) {
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return std::nullopt;
  return errno;
}

// The journal the engine makes beside the catalogue, "<catalogue>-journal",
// needs a name the file system can hold.
std::optional<std::string> JournalNameObstacle(const fs::path& catalogue) {
  constexpr std::string_view kJournalSuffix = "-journal";
  const long limit = pathconf(catalogue.parent_path().c_str(), _PC_NAME_MAX);
  const std::size_t name_max = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  const std::size_t name = catalogue.filename().string().size() + kJournalSuffix.size();
  if (name <= name_max) return std::nullopt;
  return "Son journal " + catalogue.string() + std::string(kJournalSuffix) +
         " ne pourrait pas être créé : " + ErrnoText(ENAMETOOLONG) + " (" + std::to_string(name) +
         " octets, " + std::to_string(name_max) + " au plus dans ce dossier).\nDonnez à la base "
         "de données un nom de " + std::to_string(name_max - kJournalSuffix.size()) +
         " octets au plus (clé DataBase de Kalimo.ini).";
}

// What keeps the update from writing the catalogue file or making its
// journal: the engine works on the file a symbolic link leads to, and makes
// the journal in that file's folder.
std::optional<std::string> WriteObstacle(const std::string& path) {
  std::error_code error;
  const fs::path target = fs::canonical(path, error);
  if (error) return "Le fichier " + path + " ne peut pas être suivi : " + ErrnoText(error) + ".";
  const std::string link = target != fs::absolute(path).lexically_normal()
                               ? " (" + path + " est un lien vers " + target.string() + ")"
                               : std::string();
  if (const std::optional<int> refusal = WriteRefusal(target)) {
    return "Le fichier " + target.string() + link + " ne peut pas être écrit : " +
           ErrnoText(*refusal) + ".";
  }
  const fs::path folder = target.parent_path();
  if (const std::optional<int> refusal = WriteRefusal(folder)) {
    return "Le dossier " + folder.string() + link +
           ", où le moteur crée le journal de la base, n'accepte pas de nouveaux fichiers : " +
           ErrnoText(*refusal) + ".";
  }
  return JournalNameObstacle(target);
}

std::string CutShort(std::string text) {
  if (text.size() <= kFindingLength) return text;
  return text.substr(0, Utf8CutPoint(text, kFindingLength)) + "…";
}

InputCheck Refuse(Ui& ui, const std::string& text) {
  ui.Beep();
  ui.ShowMessage(text);
  return {InputVerdict::kRefused, text};
}

// The line that names the file after a message of the stages that does not.
std::string FileLine(const std::string& path, FileOrigin origin) {
  std::string line = "\nFichier : " + path;
  if (const std::optional<std::string> obstacle = ReadOnlyObstacle(path, origin)) {
    line += "\n" + *obstacle;
  }
  return line;
}

InputCheck CheckCatalogue(Ui& ui, const InputFiles& files, const std::string& connect,
                          InputUse use) {
  const std::string& path = files.catalogue_path;
  if (path.empty() || !VisibleFileExists(path)) {
    ui.Beep();
    ui.ShowMessage(MissingCatalogueText(files.ini_path, path));
    return {InputVerdict::kSchemaUpgradeWouldFail, ""};
  }
  std::optional<Database> catalogue;
  try {
    // A trial only reads the catalogue, which the user may only be allowed to read.
    catalogue.emplace(
        Engine::OpenDatabase(path, {.read_only = use == InputUse::kTrial, .one_pass = true}, connect));
  } catch (const EngineError& error) {
    ui.Beep();
    ui.ShowMessage(OpenFailureText("Kalimo", error.Number(), error.Description()) +
                   FileLine(path, FileOrigin::kCatalogue));
    return {InputVerdict::kSchemaUpgradeWouldFail, ""};
  }
  if (SameFile(path, files.release_path)) {
    return Refuse(ui, "La base de données à mettre à jour " + path +
                          " est la base de données de la mise à jour elle-même.\n"
                          "La mise à jour est nommée par l'option --release (sinon c'est "
                          "KalimoUD.mdb à côté du programme), la base par la clé DataBase de "
                          "Kalimo.ini : corrigez celle qui est fausse.");
  }
  if (use == InputUse::kUpdate) {
    const std::string refused =
        "La base de données " + path + " ne peut pas être modifiée maintenant.\n";
    if (const std::optional<std::string> obstacle = WriteObstacle(path)) {
      return Refuse(ui, refused + *obstacle);
    }
    try {
      catalogue->CheckWritable();
    } catch (const EngineError& error) {
      return Refuse(ui, refused + "Erreur No " + FormatNumber(error.Number()) + "   " +
                            error.Description());
    }
  }
  std::vector<std::string> findings;
  try {
    findings = catalogue->QuickCheck();
  } catch (const EngineError& error) {
    findings.push_back(error.Description());
  }
  if (!findings.empty()) {
    return Refuse(ui, "La base de données " + path +
                          " est endommagée ; elle n'a pas été modifiée.\n" +
                          QuickCheckSummary(findings));
  }
  return {};
}

// What examining the release found, told later on the calling thread: the
// window's toolkit takes calls from that thread only.
struct ReleaseFinding {
  InputCheck check;
  std::optional<std::string> message;
  bool beep = false;
};

ReleaseFinding DataUpdateWouldFail(std::string message, bool beep = true) {
  return {{InputVerdict::kDataUpdateWouldFail, ""}, std::move(message), beep};
}

ReleaseFinding Refusal(std::string text) {
  return {{InputVerdict::kRefused, text}, text, true};
}

// The engine's quick check of the release: a damaged page met half-way
// through the update would stop it after its first writes.
ReleaseFinding ReleaseDamage(const std::string& path, Database& release) {
  std::vector<std::string> findings;
  try {
    findings = release.QuickCheck();
  } catch (const EngineError& error) {
    findings.push_back(error.Description());
  }
  if (findings.empty()) return {};
  return Refusal("La base de données de la mise à jour " + path +
                 " est endommagée ; la base de données n'a pas été modifiée.\n" +
                 QuickCheckSummary(findings) + "\nReprenez la mise à jour de sa source.");
}

// Shows nothing and writes nothing, so it may run beside the catalogue's check.
ReleaseFinding ExamineRelease(const std::string& path, const std::string& advice,
                              const std::string& connect) {
  if (path.empty() || !VisibleFileExists(path)) {
    return DataUpdateWouldFail("Impossible de trouver le fichier " + path +
                               (advice.empty() ? std::string() : "\n" + advice));
  }
  if (std::optional<std::string> refusal = ChecksumRefusal(path)) return Refusal(*refusal);
  std::optional<Database> release;
  try {
    release.emplace(Engine::OpenDatabase(path, {.untrusted = true, .one_pass = true}, connect));
  } catch (const EngineError& error) {
    if (error.Number() == errors::kWrongPassword) {
      return DataUpdateWouldFail("Mot de passe KalimoUD incorrect", false);
    }
    return DataUpdateWouldFail(OpenFailureText("KalimoUD", error.Number(), error.Description()) +
                               FileLine(path, FileOrigin::kRelease));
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
  if (fault) return Refusal(ShapeFaultText(path, *fault));
  for (const ReadTable& read : ReleaseReads()) {
    if (read.optional) continue;
    try {
      release->TableDefs(read.name);
    } catch (const EngineError& error) {
      return Refusal("La base de données de la mise à jour " + path + " ne contient pas la table " +
                     read.name + ".\nErreur No " + FormatNumber(error.Number()) + "   " +
                     error.Description());
    }
  }
  return ReleaseDamage(path, *release);
}

InputCheck Tell(Ui& ui, const ReleaseFinding& finding) {
  if (finding.beep) ui.Beep();
  if (finding.message) ui.ShowMessage(*finding.message);
  return finding.check;
}

}  // namespace

std::optional<std::string> ReadOnlyObstacle(const std::string& path, FileOrigin origin) {
  // The release can be taken again; the catalogue is the user's own.
  const std::string otherwise = origin == FileOrigin::kRelease
                                    ? " ou reprenez-la de la livraison d'origine."
                                    : " ou lancez l'essai sous un compte qui peut écrire dans "
                                      "son dossier.";
  std::ifstream file(path, std::ios::binary);
  char header[20] = {};
  // Bytes 18 and 19 of the header are 2 in WAL mode.
  if (file.read(header, sizeof header) && (header[18] == 2 || header[19] == 2)) {
    return "Elle est en mode WAL (journal à écriture anticipée) : elle ne peut être lue que par "
           "qui peut écrire dans son dossier. Remettez-la en mode ordinaire (sqlite3 " +
           path + " \"PRAGMA journal_mode=DELETE\")" + otherwise;
  }
  std::error_code error;
  const std::string journal = path + "-journal";
  if (fs::is_regular_file(journal, error) && fs::file_size(journal, error) > 0 && !error) {
    return "Un journal inachevé l'accompagne (" + journal +
           ") : une écriture y a été interrompue, et seul qui peut écrire la base peut "
           "l'achever. Ouvrez-la une fois avec ce droit (sqlite3 " + path +
           " \"PRAGMA quick_check\")" + otherwise;
  }
  return std::nullopt;
}

std::string QuickCheckSummary(const std::vector<std::string>& findings) {
  std::vector<std::string> lines;
  for (const std::string& finding : findings) {
    std::size_t start = 0;
    while (start <= finding.size()) {
      const std::size_t end = std::min(finding.find('\n', start), finding.size());
      std::string line = finding.substr(start, end - start);
      start = end + 1;
      if (line.empty() || line.starts_with("*** in database")) continue;
      lines.push_back(std::move(line));
    }
  }
  if (lines.empty()) return "Le contrôle du moteur a relevé une anomalie.";
  const std::string first = CutShort(lines.front());
  if (lines.size() == 1) return "Le contrôle du moteur a relevé une anomalie : " + first;
  return "Le contrôle du moteur a relevé " + std::to_string(lines.size()) +
         " anomalies ; la première : " + first;
}

InputCheck CheckInputs(Ui& ui, const InputFiles& files, const std::string& database_password,
                       InputUse use) {
  const std::string connect = Engine::ConnectString(database_password);
  // The release is read on the second core while the catalogue is checked (or
  // at get, when no thread can be started); its finding is told after the
  // catalogue's, as when the two are read one after the other.
  std::future<ReleaseFinding> release = std::async(std::launch::async | std::launch::deferred,
                                                   ExamineRelease, files.release_path, files.release_advice,
                                                   connect);
  InputCheck catalogue = CheckCatalogue(ui, files, connect, use);
  // Unused, the finding is dropped: the future's end waits for a thread still reading.
  if (catalogue.verdict != InputVerdict::kSound) return catalogue;
  return Tell(ui, release.get());
}

}  // namespace kalimo
