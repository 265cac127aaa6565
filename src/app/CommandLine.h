// The program's options, read with the C library's getopt_long (POSIX
// conventions: --opt=value or --opt value, -- ends the options, short options
// group as in -cy). Every option is one row of the table in CommandLine.cpp,
// which also gives the --help text.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalimo {

struct CommandLine {
  // The console front-end; --yes asks for it too.
  bool console = false;
  // Start the update without asking, as a click on the start button.
  bool yes = false;
  // The host configuration file to use instead of the search.
  std::optional<std::string> ini_file;
  // The release database to read instead of the one the program carries.
  std::optional<std::string> release_file;
  // Where to write the account of the run.
  std::optional<std::string> report_file;
  // Run both stages on a copy of the catalogue.
  bool dry_run = false;
  // Put back a copy of the catalogue: by default the original, else the
  // N-th listed (--restore=N, from 1).
  bool restore = false;
  // The trial or the restore in a small window of its own instead of the
  // console (the desktop menu's actions).
  bool window = false;
  // The kept reports of the last runs, nothing else.
  bool history = false;
  std::optional<std::size_t> restore_copy;
  // The usage text on standard output, nothing else.
  bool help = false;
  // The program's version and the release it carries, nothing else.
  bool version = false;
};

// A usage error; what() names the option or word at fault, in French.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options of `arguments` (the program name left out). Throws
// CommandLineError for an unknown or ambiguous option, a missing or empty
// value, a value given to an option that takes none, an option given twice,
// or a word that is not an option.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The --help text.
std::string UsageText();
// The --version text.
std::string VersionText();
// The lines on standard error after a usage error.
std::string UsageErrorText(const CommandLineError& error);

}  // namespace kalimo
