// The database password: a salted, slow hash kept in a one-row table of the
// database itself, so the password is never stored and never shown.
//
// Table kalimo_password (hash TEXT NOT NULL): a libsodium password hash string
// (Argon2id, interactive limits). A database without that table, or with an
// empty one, has no password. A stored hash whose header asks for more than
// those limits, or is not exactly "$argon2id$v=19$m=..,t=..,p=1$", never
// matches: it is refused as a wrong password without being computed.
#pragma once

#include <string>

namespace kalimo::detail {

class Connection;

inline constexpr const char* kPasswordTable = "kalimo_password";

// The password item of a connect string "; pwd=secret": everything after
// "pwd=" (so a password may hold ';'); empty when the item is absent.
std::string PasswordFromConnect(const std::string& connect);

// Stores the hash of `password` as the database's password.
void SetPassword(Connection& connection, const std::string& password);
// Raises 3031 when the database has a password and `password` is another one.
void CheckPassword(Connection& connection, const std::string& password);

}  // namespace kalimo::detail
