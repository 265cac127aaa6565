/*
 * Turns an errno value into a French phrase through one switch, with the bare number as the
 * fallback. The error_code overload first checks the category, because a number means an errno
 * only in the generic and system ones, and then goes through the same switch.
 */
#include "host/ErrnoText.h"

#include <cerrno>

namespace kalimo {

std::string ErrnoText(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
      return "accès refusé (droits insuffisants)";
    case ENOENT:
      return "fichier ou dossier introuvable";
    case ENOTDIR:
      return "une partie du chemin n'est pas un dossier";
    case EISDIR:
      return "c'est un dossier, pas un fichier";
    case ENOSPC:
      return "le disque est plein";
    case EDQUOT:
      return "le quota d'espace disque est atteint";
    case EROFS:
      return "le système de fichiers est en lecture seule";
    case ENAMETOOLONG:
      return "le nom du fichier est trop long";
    case EEXIST:
      return "un fichier de ce nom existe déjà";
    case ENOTEMPTY:
      return "le dossier n'est pas vide";
    case EXDEV:
      return "les deux chemins sont sur des disques différents";
    case EBUSY:
      return "le fichier est utilisé par un autre programme";
    case ETXTBSY:
      return "le fichier est un programme en cours d'exécution";
    case ELOOP:
      return "trop de liens symboliques dans le chemin";
    case EMFILE:
    case ENFILE:
      return "trop de fichiers ouverts";
    case EFBIG:
      return "le fichier est trop gros";
    case EIO:
      return "erreur d'entrée-sortie du disque ou du réseau";
    case ENOMEM:
      return "mémoire insuffisante";
    case EPIPE:
      return "la sortie a été fermée par le programme qui la lisait";
    case EBADF:
      return "la sortie est fermée";
    case EINVAL:
      return "opération refusée par le système de fichiers";
    // EWOULDBLOCK has the same value on Linux, so a case of its own would be a duplicate and not
    // compile.
    case EAGAIN:
      return "ressource momentanément indisponible";
    case EINTR:
      return "opération interrompue";
    case ESTALE:
      return "le fichier distant n'est plus valable";
    case ETIMEDOUT:
      return "le délai d'attente est dépassé";
    default:
      // The number is kept so that the cause can still be looked up: 9999 gives "erreur système
      // 9999".
      return "erreur système " + std::to_string(error_number);
  }
}

std::string ErrnoText(const std::error_code& code) {
  // Both categories carry errno values on Linux: library calls report failures in the system one,
  // while codes made from std::errc are in the generic one.
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return ErrnoText(code.value());
  }
  // Sent through the switch, a stream error of value 1 would read as EPERM, a refused access.
  return "erreur " + std::to_string(code.value());
}

}  // namespace kalimo
