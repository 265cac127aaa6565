/*
 * Ties the lock on the catalogue to an object's lifetime: the constructor tries for it, the
 * destructor gives it up.
 */
#include "safeguard/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace kalimo {

RunLock::RunLock(const std::string& catalogue_path) {
  // Without O_CLOEXEC a program started during the run would inherit the descriptor and could keep
  // the lock after this object is gone.
  fd_ = open(catalogue_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return;
  int rc = 0;
  do {
    rc = flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  busy_ = rc != 0 && errno == EWOULDBLOCK;
}

RunLock::~RunLock() {
  // Closing the descriptor lets the lock go.
  if (fd_ >= 0) close(fd_);
}

std::string RunLockBusyText(const std::string& catalogue_path) {
  return "Une autre mise à jour de la base de données " + catalogue_path +
         " est en cours.\nAttendez qu'elle soit terminée avant d'en lancer une autre.";
}

}  // namespace kalimo
