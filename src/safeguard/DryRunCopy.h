// The dry run's temporary copy of the catalogue, made with the online backup
// in a fresh folder under $TMPDIR (else /tmp) as "Kalimo.mdb", and removed
// with the object, on a failure, and on Ctrl-C or a termination signal, so
// that nothing is left behind whatever ends the run.
//
// One copy at a time in a process: the signal handler knows only the latest.
#pragma once

#include <string>

namespace kalimo {

class DryRunCopy {
 public:
  // Copies the catalogue; throws EngineError or std::system_error, leaving
  // nothing behind.
  DryRunCopy(const std::string& catalogue_path, const std::string& database_password);
  ~DryRunCopy();
  DryRunCopy(const DryRunCopy&) = delete;
  DryRunCopy& operator=(const DryRunCopy&) = delete;

  const std::string& Path() const { return path_; }
  // Where the copies are made: $TMPDIR, else /tmp.
  static std::string TemporaryFolder();

 private:
  void Remove() noexcept;

  std::string folder_;
  std::string path_;
};

}  // namespace kalimo
