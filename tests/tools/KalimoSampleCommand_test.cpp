// The kalimo-sample command, run as a real process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "TempDir.h"

namespace kalimo::testing {
namespace {

namespace fs = std::filesystem;

// The status stays -1 when the command could not be started or did not exit normally, so it equals
// none of the statuses the tests expect.
struct CommandResult {
  int exit_status = -1;
  std::string output;  // standard output and error
};

// Makes one shell word of any text. A quote inside closes the quoted part, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `arguments` reaches the shell as written, so callers quote each path themselves. popen reads
// standard output only; 2>&1 brings standard error into the same pipe.
CommandResult RunSample(const std::string& arguments) {
  const std::string command = ShellQuote(KALIMO_SAMPLE_EXE) + " " + arguments + " 2>&1";
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
  // pclose waits for the command and returns a wait status, from which the exit status has to be
  // extracted.
  const int status = pclose(pipe);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

TEST(KalimoSampleCommandTest, UsageErrorsExitWithStatus2) {
  TempDir dir;
  const std::string target = ShellQuote(dir.File("x"));
  const std::string cases[] = {
      "",
      target + " --scale",
      target + " --scale deux",
      target + " --scale -1",
      target + " --scale 3x",
      target + " --password",
      target + " --password ''",
      target + " --verbose",
      target + " " + ShellQuote(dir.File("y")),
  };
  for (const std::string& arguments : cases) {
    const CommandResult result = RunSample(arguments);
    EXPECT_EQ(result.exit_status, 2) << arguments;
    EXPECT_NE(result.output.find("usage: kalimo-sample DIR"), std::string::npos) << arguments;
  }
  // Nearly every case names this folder, so its absence shows that the arguments are checked
  // before anything is written.
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST(KalimoSampleCommandTest, WritesTheInstallationAndPrintsWhatItWrote) {
  TempDir dir;
  const CommandResult result = RunSample(ShellQuote(dir.File("demo")) + " --scale 0 --password secret");
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const fs::path root = dir.path() / "demo";
  // Each file must exist and also be named in the output by its full path.
  for (const fs::path& file : {root / "config" / "Kalimoware" / "Kalimo.ini", root / "host" / "Kalimo.exe",
                               root / "host" / "Kalimo.mdb", root / "tool" / "KalimoUD.mdb"}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_NE(result.output.find(file.string()), std::string::npos) << file;
  }
  // These links are written even at scale 0.
  EXPECT_NE(result.output.find("  Liens Remede-Symptome: 4\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("  RemedesSupprimer: 3\n"), std::string::npos) << result.output;
  // The output includes standard error, so this covers both streams.
  EXPECT_EQ(result.output.find("secret"), std::string::npos) << "the password is never shown";

  // A second run refuses to overwrite the databases.
  const CommandResult again = RunSample(ShellQuote(root.string()) + " --scale 0");
  // The status is 1, not 2: the arguments are valid and it is the run that fails.
  EXPECT_EQ(again.exit_status, 1) << again.output;
}

}  // namespace
}  // namespace kalimo::testing
