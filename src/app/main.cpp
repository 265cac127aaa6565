// kalimo-update: chooses the front-end and wires it to the window's model.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/console/ConsoleFrontEnd.h"
#include "host/ToolSettings.h"

#ifdef KALIMO_WITH_FLTK
#include "app/fltk/WindowFrontEnd.h"
#endif

int main(int argc, char** argv) {
  using namespace kalimo;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::optional<CommandLine> command_line = ParseCommandLine(arguments);
  if (!command_line) {
    std::cerr << kUsage;
    return 2;
  }
  if (command_line->help) {
    std::cout << kUsage;
    return 0;
  }

  try {
    MainFormOptions options;
    options.tool_directory = ExecutableDirectory();
    options.settings = ReadToolSettings(options.tool_directory);
    options.ini_override = command_line->ini_file;
#ifdef KALIMO_WITH_FLTK
    if (!command_line->console && DisplayAvailable()) return RunWindowFrontEnd(std::move(options));
#endif
    return RunConsoleFrontEnd(std::move(options), command_line->yes, std::cin, std::cout,
                              isatty(STDOUT_FILENO) == 1);
  } catch (const std::exception& error) {
    // Only a fault of the program itself gets here; the update's own errors
    // have been shown in their boxes.
    std::cerr << "kalimo-update: " << error.what() << '\n';
    return 1;
  }
}
