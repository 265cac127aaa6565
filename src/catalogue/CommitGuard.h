// Groups writes into one transaction. The guard commits what was written when
// it goes out of scope, also when an error leaves the scope: a row written
// stays written. It never throws from its destructor.
#pragma once

namespace kalimo {

class Database;

class CommitGuard {
 public:
  explicit CommitGuard(Database& database);
  ~CommitGuard();
  CommitGuard(const CommitGuard&) = delete;
  CommitGuard& operator=(const CommitGuard&) = delete;

  // Commits now and starts a new transaction (long sections commit as they go).
  void Checkpoint();
  void Commit();

 private:
  Database& database_;
  bool open_ = false;
};

}  // namespace kalimo
