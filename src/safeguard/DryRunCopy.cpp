/*
 * Copies a catalogue into a fresh temporary folder and takes the folder away again, from the
 * destructor, after a failed copy or from a signal handler. The constructor makes the folder,
 * installs the handler and only then starts the copy, so an interruption while copying is covered.
 * Remove puts the former signal actions back before it deletes the folder.
 */
#include "safeguard/DryRunCopy.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "catalogue/Database.h"
#include "catalogue/Engine.h"

namespace kalimo {
namespace {

constexpr const char* kSuffixes[] = {"", "-journal", "-wal", "-shm"};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handler removes: fixed buffers, filled before the handler
// is installed, since a handler may not allocate.
std::array<std::array<char, 4096>, std::size(kSuffixes)> g_files{};
std::array<char, 4096> g_folder{};
std::array<struct sigaction, std::size(kSignals)> g_previous{};

void RemoveOnSignal(int signal_number) {
  // The files go first, since rmdir removes only an empty folder.
  for (const auto& file : g_files) {
    if (file[0] != '\0') unlink(file.data());
  }
  if (g_folder[0] != '\0') rmdir(g_folder.data());
  // Ends the program as the signal would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal_number, &fallback, nullptr);
  // The signal is blocked while its handler runs, so this one stays pending and ends the program
  // once the handler returns.
  raise(signal_number);
}

void Keep(std::array<char, 4096>& buffer, const std::string& text) {
  // A path that does not fit is left out whole: cut short, it would name some other file to
  // unlink.
  if (text.size() >= buffer.size()) return;
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
}

void InstallHandler(const std::string& folder, const std::string& path) {
  for (std::size_t i = 0; i < std::size(kSuffixes); ++i) Keep(g_files[i], path + kSuffixes[i]);
  Keep(g_folder, folder);
  struct sigaction action {};
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
}

void UninstallHandler() {
  // The former actions return before the buffers are emptied, so the handler is no longer
  // installed when the paths go.
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  for (auto& file : g_files) file[0] = '\0';
  g_folder[0] = '\0';
}

std::string MakeFolder() {
  std::string pattern = DryRunCopy::TemporaryFolder() + "/kalimo-essai-XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern becomes the folder's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), pattern);
  }
  return pattern;
}

}  // namespace

std::string DryRunCopy::TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

DryRunCopy::DryRunCopy(const std::string& catalogue_path, const std::string& database_password)
    : folder_(MakeFolder()),
      // A short name of its own: the catalogue's, if long, would leave no room for its journal's.
      path_(folder_ + "/Kalimo.mdb") {
  InstallHandler(folder_, path_);
  try {
    Database catalogue = Engine::OpenDatabase(catalogue_path, {.read_only = true, .one_pass = true},
                                              Engine::ConnectString(database_password));
    catalogue.BackupTo(path_);
    catalogue.Close();
  } catch (...) {
    // The destructor does not run when the constructor throws, so the cleanup is done here.
    Remove();
    throw;
  }
}

DryRunCopy::~DryRunCopy() { Remove(); }

void DryRunCopy::Remove() noexcept {
  UninstallHandler();
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

}  // namespace kalimo
