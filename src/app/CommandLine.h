// The program's options: kalimo-update [--console] [--yes] [--ini FILE].
#pragma once

#include <optional>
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
  // --help: the usage text on standard output, nothing else.
  bool help = false;
};

inline constexpr const char* kUsage =
    "usage: kalimo-update [--console] [--yes] [--ini FILE]\n"
    "  --console   the console front-end instead of the window\n"
    "  --yes       start the update without asking (console)\n"
    "  --ini FILE  use FILE as Kalimo.ini instead of searching for it\n";

// The options of `arguments` (the program name left out), or nothing for a
// usage error: an unknown option, a missing FILE, an option given twice, or
// a word that is not an option.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace kalimo
