/*
 * Builds engine errors from a number and supplies their French texts. An error raised by number
 * alone goes through a process-wide map: the first use of a number fetches its text and builds the
 * error, and later uses copy the stored one, so the copies share one description. An error given
 * its own text goes round the map. Threads share the map, so it is searched and filled under one
 * lock. Whether an error ends the run is not stored but worked out from its number on request.
 */
#include "catalogue/EngineError.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "catalogue/ErrorKind.h"

namespace kalimo {

namespace {

// Our own errors are made once for each number and copied: a merge offers
// many rows the catalogue refuses for the same reason, and a copy shares
// its texts.
const EngineError& OurOwnError(int number) {
  static std::mutex guard;  // the input checks read both databases at once
  static std::unordered_map<int, EngineError> made;
  const std::scoped_lock lock(guard);
  auto found = made.find(number);
  if (found == made.end()) {
    // The two-argument constructor is needed here: the one-argument one calls this function again
    // and would lock a mutex this thread already holds.
    found = made.emplace(number, EngineError(number, DescribeError(number))).first;
  }
  // The reference is used after the lock is released. That holds because entries are never erased
  // or changed, and an unordered_map keeps its elements in place when it grows.
  return found->second;
}

}  // namespace

// The base class is initialised before the members, so the text is copied into what() before it is
// moved into the shared string. For 3024 and "Fichier introuvable.", what() gives "3024: Fichier
// introuvable." and Description() the text without the number.
EngineError::EngineError(int number, std::string description)
    : std::runtime_error(std::to_string(number) + ": " + description),
      number_(number),
      description_(std::make_shared<const std::string>(std::move(description))) {}

EngineError::EngineError(int number) : EngineError(OurOwnError(number)) {}

// Goes by the number alone, whatever the description says: 3026 gives true, 3022 gives false, and
// so does 3000, which KindOfError leaves to its default.
bool EngineError::EndsRun() const { return KindOfError(number_) == ErrorKind::kRunFailure; }

// Makes a new string at each call. The long texts are adjacent literals joined by the compiler, so
// a piece must end with its own space where two words would otherwise run together.
std::string DescribeError(int number) {
  switch (number) {
    case errors::kObjectNotSet:
      return "Variable objet non définie.";
    case errors::kInvalidUseOfNull:
      return "Utilisation incorrecte de Null.";
    case errors::kReservedError:
      return "Erreur réservée : le moteur de base de données a rencontré une erreur imprévue.";
    case errors::kInvalidArgument:
      return "Argument non valide.";
    case errors::kCannotStartSession:
      return "Impossible de démarrer la session.";
    case errors::kOutOfMemory:
      return "Mémoire insuffisante.";
    case errors::kObjectExists:
      return "La table existe déjà.";
    case errors::kUpdateWithoutEdit:
      return "Update ou CancelUpdate sans AddNew ni Edit.";
    case errors::kNoCurrentRecord:
      return "Aucun enregistrement en cours.";
    case errors::kDuplicateKey:
      return "Les modifications n'ont pas été enregistrées : elles créeraient des doublons dans un "
             "index, une clé primaire ou une relation qui n'en admettent pas. Modifiez les données "
             "du ou des champs concernés, ou supprimez ou redéfinissez l'index pour accepter les "
             "doublons, puis réessayez.";
    case errors::kFileNotFound:
      return "Fichier introuvable.";
    case errors::kReadOnly:
      return "Mise à jour impossible : la base de données ou l'objet est en lecture seule.";
    case errors::kWrongPassword:
      return "Mot de passe non valide.";
    case errors::kNoTransaction:
      return "Vous avez tenté de valider ou d'annuler une transaction sans l'avoir commencée.";
    case errors::kDiskError:
      return "Erreur de disque ou de réseau.";
    case errors::kDiskFull:
      return "Espace insuffisant sur le disque.";
    case errors::kDatabaseCorrupt:
      return "La base de données est endommagée : le moteur ne peut pas la lire.";
    case errors::kCannotOpenFile:
      return "Le moteur de base de données ne peut pas ouvrir le fichier : il est utilisé en "
             "exclusivité par un autre programme, ou vous n'avez pas l'autorisation de le lire.";
    case errors::kCannotExecuteSelect:
      return "Impossible d'exécuter une requête de sélection.";
    case errors::kFieldNotRecognized:
      return "Le moteur de base de données ne reconnaît pas un nom de champ de l'expression.";
    case errors::kSyntaxError:
      return "Erreur de syntaxe dans l'expression de recherche.";
    case errors::kTableNotFound:
      return "Le moteur de base de données ne trouve pas la table ou la requête d'entrée.";
    case errors::kTextAfterStatement:
      return "Des caractères suivent la fin de l'instruction SQL.";
    case errors::kFieldTooSmall:
      return "Le champ est trop petit pour accepter la quantité de données que vous avez tenté "
             "d'y placer.";
    case errors::kRecordDeleted:
      return "L'enregistrement a été supprimé.";
    case errors::kFieldExists:
      return "Impossible de définir un champ plus d'une fois.";
    case errors::kRelatedRecordRequired:
      return "Impossible d'ajouter ou de modifier l'enregistrement : un enregistrement associé "
             "est requis dans une autre table.";
    // CreateDatabase tests the path without following links, so a link whose target is gone gives
    // this error too.
    case errors::kDatabaseExists:
      return "La base de données existe déjà.";
    case errors::kInvalidOperation:
      return "Opération non valide.";
    case errors::kNotSupported:
      return "Cette opération n'est pas possible sur ce type d'objet.";
    case errors::kDatabaseLocked:
      return "Mise à jour impossible : la base de données est verrouillée par un autre "
             "utilisateur ou un autre programme.";
    case errors::kNoFieldDefined:
      return "Aucun champ n'est défini : impossible d'ajouter la table ou l'index.";
    case errors::kItemNotFound:
      return "Élément non trouvé dans cette collection.";
    case errors::kPrimaryKeyExists:
      return "La clé primaire existe déjà.";
    case errors::kIndexExists:
      return "L'index existe déjà.";
    case errors::kValueRequired:
      return "Le champ ne peut pas contenir la valeur Null : une valeur y est requise.";
    case errors::kZeroLengthNotAllowed:
      return "Le champ ne peut pas contenir une chaîne de longueur nulle.";
    case errors::kValidationRule:
      return "Une ou plusieurs valeurs sont interdites par la règle de validation de la table.";
    case errors::kNotUpdatable:
      return "Ce Recordset n'est pas modifiable : ses champs ne viennent pas tous d'une seule "
             "table.";
    // OpenDatabase turns 3049 into this number when its first read of the schema fails, so damage
    // found there is reported with this text.
    case errors::kNotADatabase:
      return "Format de base de données non reconnu.";
    case errors::kOperationCancelled:
      return "Opération annulée : la lecture de la base de données durait bien plus que ses "
             "lignes ne le demandent.";
    case errors::kNumericOverflow:
      return "Dépassement de capacité numérique.";
    case errors::kObjectInvalid:
      return "Objet non valide ou qui n'est plus défini.";
    case errors::kTypeConversion:
      return "Erreur de conversion de type de données.";
    // A number without a text of its own still gets a message: 9999 gives "Erreur 9999 du moteur
    // de base de données."
    default:
      return "Erreur " + std::to_string(number) + " du moteur de base de données.";
  }
}

}  // namespace kalimo
