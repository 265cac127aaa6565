// The run's hold on its catalogue, from the input checks to the stamp.
//
// One connection in SQLite's exclusive locking mode takes the file's write
// lock once the engine's busy wait has it and keeps it until the hold ends:
// no other program writes (or reads) the file between the run's commits.
// While the hold lives, every Engine::OpenDatabase of the same file in this
// process is handed that connection (the stages open the catalogue by its
// path), so the run's own openings do not meet its lock and never open a
// descriptor of the file that would drop it.
#pragma once

#include <optional>
#include <string>

#include "catalogue/Database.h"

namespace kalimo {

class CatalogueHold {
 public:
  // Opens `path` as Engine::OpenDatabase does and takes its write lock;
  // 3260 when another program still holds a lock after the busy wait, and
  // the engine's error for any other failure. One hold a file at a time.
  CatalogueHold(const std::string& path, const std::string& connect);
  // Lets the file go: what the run left open is committed, the lock given
  // back once no Database of the run uses the connection.
  ~CatalogueHold();
  CatalogueHold(const CatalogueHold&) = delete;
  CatalogueHold& operator=(const CatalogueHold&) = delete;

  // A Database on the held connection when `path` is the held file.
  static std::optional<Database> Share(const std::string& path);

 private:
  std::string key_;
};

}  // namespace kalimo
