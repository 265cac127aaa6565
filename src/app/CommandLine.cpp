#include "app/CommandLine.h"

#include <string_view>

namespace kalimo {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  bool console_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--console" && !console_given) {
      console_given = result.console = true;
    } else if (word == "--yes" && !result.yes) {
      result.yes = result.console = true;
    } else if ((word == "--help" || word == "-h") && !result.help) {
      result.help = true;
    } else if (word == "--ini" && !result.ini_file && i + 1 < arguments.size() &&
               !arguments[i + 1].empty()) {
      result.ini_file = arguments[++i];
    } else if (word.starts_with("--ini=") && !result.ini_file && word.size() > 6) {
      result.ini_file = word.substr(6);
    } else {
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace kalimo
