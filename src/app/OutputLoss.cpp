/*
 * Words the loss of standard output with the errno's text, and changes the exit status only when
 * the run had completed.
 */
#include "app/OutputLoss.h"

#include "host/ErrnoText.h"

namespace kalimo {

std::string OutputLostText(int error_number) {
  return "kalimo-update : la sortie standard n'a pas pu être écrite jusqu'au bout (" +
         ErrnoText(error_number) + ") ; une partie des messages est perdue.";
}

int StatusAfterOutputLost(int status) { return status == kStatusCompleted ? kStatusOutputLost : status; }

}  // namespace kalimo
