// The causes the system gives for a failed file operation, in French: the
// one place where an errno value becomes a text shown to the person, so that
// no English reason of the C library appears inside a French sentence.
#pragma once

#include <string>
#include <system_error>

namespace kalimo {

// The cause, a French phrase without a capital or a final point ("le disque
// est plein"), to follow a colon; an unknown number is told as such, with it.
std::string ErrnoText(int error_number);
// The same for an error code of the system's category (std::system_error,
// std::filesystem); another category gives its number alone.
std::string ErrnoText(const std::error_code& code);

}  // namespace kalimo
