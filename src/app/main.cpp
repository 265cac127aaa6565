// kalimo-update: chooses the front-end and wires it to the window's model.
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/ExitStatus.h"
#include "app/MainForm.h"
#include "app/OutputLoss.h"
#include "app/ProgramFiles.h"
#include "app/ReportFile.h"
#include "app/RunHistory.h"
#include "app/TerminalText.h"
#include "app/console/ConsoleFrontEnd.h"
#include "host/ErrnoText.h"
#include "host/ExecutableDirectory.h"
#include "host/HeapOptions.h"
#include "host/ToolSettings.h"

#ifdef KALIMO_WITH_FLTK
#include "app/fltk/TaskWindowFrontEnd.h"
#include "app/fltk/WindowFrontEnd.h"
#endif

namespace {

// --help and --version: their text, and whether it all went out.
int PrintAndEnd(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return kalimo::kStatusCompleted;
  std::cerr << kalimo::OutputLostText(errno != 0 ? errno : EIO) << '\n';
  return kalimo::StatusAfterOutputLost(kalimo::kStatusCompleted);
}

#ifdef KALIMO_WITH_FLTK
// The desktop menu's actions have no terminal to fall back on.
int NoDisplayForTheWindow() {
  std::cerr << "kalimo-update : --window : aucun écran n'est disponible (DISPLAY).\n";
  return kalimo::kStatusFailed;
}
#endif

// --help, --version, --history, and a --report that names what is not a
// report: the status of what ends before any run; nothing otherwise.
std::optional<int> EndBeforeTheRun(const kalimo::CommandLine& command_line) {
  using namespace kalimo;
  if (command_line.help) return PrintAndEnd(UsageText());
  if (command_line.version) return PrintAndEnd(VersionText());
#ifdef KALIMO_WITH_FLTK
  if (command_line.history && command_line.window) {
    if (!DisplayAvailable()) return NoDisplayForTheWindow();
    return RunHistoryWindow(HistoryFolder(Env::Default()));
  }
#endif
  if (command_line.history) {
    return PrintAndEnd(VisibleText(HistoryText(HistoryFolder(Env::Default())), LineBreaks::kKeep));
  }
  // Checked before anything runs, and again when the report is written.
  if (command_line.report_file && !MayHoldReport(*command_line.report_file)) {
    const CommandLineError error("--report " + *command_line.report_file + " : " +
                                 NotAReportReason());
    std::cerr << VisibleText(UsageErrorText(error), LineBreaks::kKeep);
    return kStatusUsageError;
  }
  return std::nullopt;
}

kalimo::MainFormOptions OptionsOf(const kalimo::CommandLine& command_line) {
  using namespace kalimo;
  const ProgramFolders folders{.executable_directory = ExecutableDirectory(),
                               .shared_release_directory = SharedReleaseDirectory(Env::Default())};
  MainFormOptions options;
  options.release_path = FindReleaseDatabase(command_line.release_file, folders);
  options.release_advice = MissingReleaseAdvice(command_line.release_file, folders);
  options.settings = ReadToolSettings(FindSettingsFile(folders));
  options.ini_override = command_line.ini_file;
  options.dry_run = command_line.dry_run;
  options.report_file = command_line.report_file;
  options.history_folder = HistoryFolder(Env::Default());
  return options;
}

// The front-end the command line asks for, or the window when a display is there.
int RunFrontEnd(const kalimo::CommandLine& command_line, kalimo::MainFormOptions options) {
  using namespace kalimo;
#ifdef KALIMO_WITH_FLTK
  if (command_line.window) {
    if (!DisplayAvailable()) return NoDisplayForTheWindow();
    return command_line.restore ? RunRestoreWindow(std::move(options))
                                : RunTrialWindow(std::move(options));
  }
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
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalimo;
  // A closed output is told at the end; it must not kill an update half-way.
  std::signal(SIGPIPE, SIG_IGN);
  KeepFreedPagesInTheHeap();
  CommandLine command_line;
  try {
    command_line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const CommandLineError& error) {
    std::cerr << VisibleText(UsageErrorText(error), LineBreaks::kKeep);
    return kStatusUsageError;
  }
  if (const std::optional<int> status = EndBeforeTheRun(command_line)) return *status;
  try {
    return RunFrontEnd(command_line, OptionsOf(command_line));
  } catch (const std::filesystem::filesystem_error& error) {
    // The system's cause in French, never the library's English.
    std::cerr << "kalimo-update : " << VisibleText(error.path1().string()) << " : "
              << ErrnoText(error.code()) << '\n';
    return kStatusFailed;
  } catch (const std::system_error& error) {
    std::cerr << "kalimo-update : " << ErrnoText(error.code()) << '\n';
    return kStatusFailed;
  } catch (const std::exception& error) {
    // Only a fault of the program itself or a settings file it refuses gets
    // here; the update's own errors have been shown in their boxes.
    std::cerr << "kalimo-update : " << VisibleText(error.what()) << '\n';
    return kStatusFailed;
  }
}
