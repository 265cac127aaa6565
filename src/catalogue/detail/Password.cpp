#include "catalogue/detail/Password.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

void InitSodium() {
  if (sodium_init() < 0) throw EngineError(errors::kCannotStartSession);
}

struct HashCost {
  std::uint64_t memory_kib = 0;
  std::uint64_t passes = 0;
  std::uint64_t lanes = 0;
};

// Reads "<name>=<digits>" followed by `end` at the front of `text`.
std::optional<std::uint64_t> ReadCostItem(std::string_view& text, std::string_view name, char end) {
  if (text.substr(0, name.size()) != name) return std::nullopt;
  text.remove_prefix(name.size());
  std::size_t digits = text.find(end);
  // Ten digits hold every cost libsodium can write; a leading zero is never written.
  if (digits == std::string_view::npos || digits == 0 || digits > 10 || text[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  auto result = std::from_chars(text.data(), text.data() + digits, value);
  if (result.ec != std::errc() || result.ptr != text.data() + digits) return std::nullopt;
  text.remove_prefix(digits + 1);
  return value;
}

// The costs of a stored hash, read from its header "$argon2id$v=19$m=..,t=..,p=..$",
// or nothing when the header is not exactly of that form.
std::optional<HashCost> ReadHashCost(std::string_view stored) {
  constexpr std::string_view kPrefix = "$argon2id$v=19$";
  if (stored.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  stored.remove_prefix(kPrefix.size());
  HashCost cost;
  std::optional<std::uint64_t> memory = ReadCostItem(stored, "m=", ',');
  std::optional<std::uint64_t> passes = memory ? ReadCostItem(stored, "t=", ',') : std::nullopt;
  std::optional<std::uint64_t> lanes = passes ? ReadCostItem(stored, "p=", '$') : std::nullopt;
  if (!lanes) return std::nullopt;
  return HashCost{*memory, *passes, *lanes};
}

// Only the costs SetPassword writes are worth computing: a hash asking for
// more (a hostile or broken file) would hold the run for minutes and
// gigabytes, so it is refused before any work.
bool IsWrittenCost(const HashCost& cost) {
  return cost.memory_kib * 1024 <= crypto_pwhash_MEMLIMIT_INTERACTIVE &&
         cost.passes <= crypto_pwhash_OPSLIMIT_INTERACTIVE && cost.lanes == 1;
}

// A run opens its two databases a dozen times with one password, and each
// verification costs a tenth of a second and 64 MiB: a pair once verified is
// remembered for the process. The password is kept only as a digest under a
// key drawn at random for the process. Guarded: the input checks' second
// thread opens the release.
class VerifiedPasswords {
 public:
  bool Holds(const std::string& stored, const std::string& password) {
    const std::scoped_lock lock(guard_);
    return verified_.contains(Entry(stored, password));
  }
  void Add(const std::string& stored, const std::string& password) {
    const std::scoped_lock lock(guard_);
    if (verified_.size() < kMaxEntries) verified_.insert(Entry(stored, password));
  }

 private:
  static constexpr std::size_t kMaxEntries = 16;
  using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

  std::pair<std::string, Digest> Entry(const std::string& stored, const std::string& password) {
    if (!key_) {
      key_.emplace();
      randombytes_buf(key_->data(), key_->size());
    }
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                       key_->data(), key_->size());
    return {stored, digest};
  }

  std::mutex guard_;
  std::optional<std::array<unsigned char, crypto_generichash_KEYBYTES>> key_;
  std::set<std::pair<std::string, Digest>> verified_;
};

VerifiedPasswords& Verified() {
  static VerifiedPasswords verified;
  return verified;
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
    throw EngineError(errors::kOutOfMemory);  // the hash's working memory could not be had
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
  std::string stored = hash.AsText();
  std::optional<HashCost> cost = ReadHashCost(stored);
  if (!cost || !IsWrittenCost(*cost)) throw EngineError(errors::kWrongPassword);
  InitSodium();
  if (Verified().Holds(stored, password)) return;
  if (crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) != 0) {
    throw EngineError(errors::kWrongPassword);
  }
  Verified().Add(stored, password);
}

}  // namespace kalimo::detail
