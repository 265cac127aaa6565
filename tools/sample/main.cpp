// kalimo-sample DIR [--scale N] [--password P]: writes a sample host
// installation and release database (see SampleInstallation.h).
#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "catalogue/EngineError.h"
#include "host/HeapOptions.h"
#include "sample/SampleInstallation.h"

namespace {

constexpr const char* kUsage = "usage: kalimo-sample DIR [--scale N] [--password P]\n";

// Exit code 2 marks a bad command line, as against 1 for a failure while writing. main returns
// this result directly.
int UsageError(const std::string& message) {
  std::cerr << "kalimo-sample: " << message << "\n" << kUsage;
  return 2;
}

// Accepts the text only if all of it is one number in range. "12x" stops before the end, "" and
// "+5" do not parse, and a number too large for int sets ec, so each gives nullopt.
std::optional<int> ParseScale(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 10000) {
    return std::nullopt;
  }
  return value;
}

void PrintCounts(const char* title, const std::vector<kalimo::sample::TableRowCount>& counts) {
  std::cout << title << "\n";
  for (const auto& count : counts) {
    std::cout << "  " << count.table << ": " << count.rows << "\n";
  }
}

}  // namespace

// Reads the whole command line before writing, so a usage error leaves the disk untouched. A
// repeated option keeps its last value, while a second folder is refused.
int main(int argc, char** argv) {
  // Large samples write as the program merges: with the same heap options.
  kalimo::KeepFreedPagesInTheHeap();
  std::optional<std::string> directory;
  kalimo::sample::SampleOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes effect when reached: an error in an earlier argument is reported instead.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--scale" || arg == "--password") {
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      // Takes the next argument whatever it looks like: "--password --scale" sets the password to
      // "--scale".
      const std::string value = argv[++i];
      if (arg == "--scale") {
        std::optional<int> scale = ParseScale(value);
        if (!scale) return UsageError("--scale takes a whole number from 0 to 10000");
        options.scale = *scale;
      } else {
        // An empty password in SampleOptions means no protection, so asking for one explicitly is
        // refused instead of quietly writing unprotected databases.
        if (value.empty()) return UsageError("--password must not be empty");
        options.password = value;
      }
    } else if (arg.starts_with("--")) {
      // Only a double dash is tested here; "-x" goes on to be taken as the folder.
      return UsageError("unknown option " + arg);
    } else if (directory) {
      return UsageError("one folder only");
    } else {
      directory = arg;
    }
  }
  if (!directory) return UsageError("the folder is missing");

  try {
    const kalimo::sample::SampleReport report =
        kalimo::sample::WriteSampleInstallation(*directory, options);
    // Printed only once the whole installation is written, since any failure throws past this
    // point.
    std::cout << "Kalimo.ini:   " << report.ini_path.string() << "\n"
              << "Kalimo.exe:   " << report.exe_path.string() << "\n"
              << "Kalimo.mdb:   " << report.catalogue_path.string() << "\n"
              << "KalimoUD.mdb: " << report.release_path.string() << "\n";
    PrintCounts("Catalogue (release 33):", report.catalogue_rows);
    PrintCounts("Release database (release 34):", report.release_rows);
  } catch (const kalimo::EngineError& error) {
    // This handler stands before the general one so that the engine's error number is shown with
    // its description.
    std::cerr << "kalimo-sample: error " << error.Number() << ": " << error.Description() << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "kalimo-sample: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
