#include "catalogue/CatalogueHold.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>

#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"

namespace kalimo {
namespace {

// The file a path names, whatever link or relative form leads to it.
std::optional<std::string> FileKey(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return std::nullopt;
  return std::to_string(facts.st_dev) + ":" + std::to_string(facts.st_ino);
}

struct HeldFiles {
  std::mutex guard;  // the input checks open the release on a second thread
  std::map<std::string, Database> by_file;
};

HeldFiles& Held() {
  static HeldFiles held;
  return held;
}

}  // namespace

CatalogueHold::CatalogueHold(const std::string& path, const std::string& connect) {
  Database database = Engine::OpenDatabase(path, {}, connect);
  database.HoldWriteLock();
  const std::optional<std::string> key = FileKey(path);
  if (!key) throw EngineError(errors::kFileNotFound);
  HeldFiles& held = Held();
  const std::scoped_lock lock(held.guard);
  if (!held.by_file.emplace(*key, std::move(database)).second) {
    throw EngineError(errors::kDatabaseLocked);
  }
  key_ = *key;
}

CatalogueHold::~CatalogueHold() {
  HeldFiles& held = Held();
  const std::scoped_lock lock(held.guard);
  const auto found = held.by_file.find(key_);
  if (found == held.by_file.end()) return;
  try {
    // Back in the ordinary mode, the next read lets the lock go and deletes
    // the journal the exclusive mode kept, which the closing would sync again.
    found->second.LetWriteLockGo();
  } catch (const EngineError&) {
    // The run's commits are whole already; the closing lets the file go.
  }
  held.by_file.erase(found);
}

std::optional<Database> CatalogueHold::Share(const std::string& path) {
  HeldFiles& held = Held();
  const std::scoped_lock lock(held.guard);
  if (held.by_file.empty()) return std::nullopt;
  const std::optional<std::string> key = FileKey(path);
  if (!key) return std::nullopt;
  const auto found = held.by_file.find(*key);
  if (found == held.by_file.end()) return std::nullopt;
  return found->second.Share();
}

}  // namespace kalimo
