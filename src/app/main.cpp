// kalimo-update: chooses the front-end and wires it to the window's model.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/ProgramFiles.h"
#include "app/ReportFile.h"
#include "app/TerminalText.h"
#include "app/console/ConsoleFrontEnd.h"
#include "host/ExecutableDirectory.h"
#include "host/ToolSettings.h"

#ifdef KALIMO_WITH_FLTK
#include "app/fltk/WindowFrontEnd.h"
#endif

int main(int argc, char** argv) {
  using namespace kalimo;
  CommandLine command_line;
  try {
    command_line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const CommandLineError& error) {
    std::cerr << VisibleText(UsageErrorText(error), LineBreaks::kKeep);
    return 2;
  }
  if (command_line.help) {
    std::cout << UsageText();
    return 0;
  }
  if (command_line.version) {
    std::cout << VersionText();
    return 0;
  }
  // Checked before anything runs, and again when the report is written.
  if (command_line.report_file && !MayHoldReport(*command_line.report_file)) {
    const CommandLineError error("--report " + *command_line.report_file + " : " +
                                 NotAReportReason());
    std::cerr << VisibleText(UsageErrorText(error), LineBreaks::kKeep);
    return 2;
  }

  try {
    const ProgramFolders folders{.executable_directory = ExecutableDirectory()};
    MainFormOptions options;
    options.release_path = FindReleaseDatabase(command_line.release_file, folders);
    options.settings = ReadToolSettings(FindSettingsFile(folders));
    options.ini_override = command_line.ini_file;
    options.dry_run = command_line.dry_run;
    options.report_file = command_line.report_file;
#ifdef KALIMO_WITH_FLTK
    if (!command_line.console && DisplayAvailable()) return RunWindowFrontEnd(std::move(options));
#endif
    const ConsoleTask task = command_line.restore ? ConsoleTask::kRestore : ConsoleTask::kUpdate;
    return RunConsoleFrontEnd(std::move(options), task, command_line.yes,
                              {.in = std::cin,
                               .out = std::cout,
                               .err = std::cerr,
                               .input_is_terminal = isatty(STDIN_FILENO) == 1,
                               .output_is_terminal = isatty(STDOUT_FILENO) == 1},
                              command_line.restore_copy);
  } catch (const std::exception& error) {
    // Only a fault of the program itself or a settings file it refuses gets
    // here; the update's own errors have been shown in their boxes.
    std::cerr << "kalimo-update : " << VisibleText(error.what()) << '\n';
    return 1;
  }
}
