#include "catalogue/detail/Password.h"

#include <sodium.h>

#include <cctype>

#include "catalogue/EngineError.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

void InitSodium() {
  if (sodium_init() < 0) throw EngineError(errors::kSqlSyntaxError);
}

}  // namespace

std::string PasswordFromConnect(const std::string& connect) {
  std::string folded = FoldCase(connect);
  size_t at = 0;
  while ((at = folded.find("pwd", at)) != std::string::npos) {
    size_t before = at;
    while (before > 0 && folded[before - 1] == ' ') --before;
    size_t after = at + 3;
    while (after < folded.size() && folded[after] == ' ') ++after;
    if ((before == 0 || folded[before - 1] == ';') && after < folded.size() && folded[after] == '=') {
      return connect.substr(after + 1);
    }
    at += 3;
  }
  return "";
}

void SetPassword(Connection& connection, const std::string& password) {
  InitSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw EngineError(errors::kSqlSyntaxError);  // out of memory
  }
  std::string table = QuoteIdentifier(kPasswordTable);
  connection.Run("CREATE TABLE IF NOT EXISTS " + table + " (hash TEXT NOT NULL)");
  connection.Run("DELETE FROM " + table);
  Statement insert = connection.Prepare("INSERT INTO " + table + " (hash) VALUES (?)");
  insert.Bind(1, Value(std::string(hash)));
  insert.Run();
}

void CheckPassword(Connection& connection, const std::string& password) {
  Statement exists = connection.Prepare(
      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  exists.Bind(1, Value(kPasswordTable));
  if (!exists.Step()) return;
  exists.Release();
  Statement read = connection.Prepare("SELECT hash FROM " + QuoteIdentifier(kPasswordTable) + " LIMIT 1");
  if (!read.Step()) return;
  Value hash = read.Column(0);
  read.Release();
  if (hash.IsNull()) return;
  InitSodium();
  std::string stored = hash.AsText();
  if (crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) != 0) {
    throw EngineError(errors::kWrongPassword);
  }
}

}  // namespace kalimo::detail
