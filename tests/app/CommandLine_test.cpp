/*
 * Checks how arguments become a CommandLine or a French usage error, and that the texts about the
 * program agree with it. Describe flattens either result into one string, which lets a single
 * table hold accepted and refused command lines side by side. The later tests search the help
 * text, the user guide and the manual page for fixed patterns, so a change in their layout can
 * fail a test as surely as a missing entry. The two documents are read from the source tree at run
 * time.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ExitStatus.h"

namespace kalimo {
namespace {

// A parsed command line in one readable line, or the usage error's text.
std::string Describe(const std::vector<std::string>& arguments) {
  // Declared outside the try block because the fields are read after it; a refusal returns from
  // the handler and never reaches them.
  CommandLine line;
  try {
    line = ParseCommandLine(arguments);
  } catch (const CommandLineError& error) {
    return std::string("error: ") + error.what();
  }
  // The words follow the order of these lines, not that of the arguments: "--restore --window
  // --ini K.ini" gives "window ini=K.ini restore own-window". A new option needs its word here, or
  // the table cannot tell whether it was parsed.
  std::string out = line.console ? "console" : "window";
  if (line.yes) out += " yes";
  if (line.ini_file) out += " ini=" + *line.ini_file;
  if (line.release_file) out += " release=" + *line.release_file;
  if (line.report_file) out += " report=" + *line.report_file;
  if (line.dry_run) out += " dry-run";
  if (line.restore) out += " restore";
  // "own-window" records the --window option itself, while the leading "window" only means that
  // the console was not chosen.
  if (line.window) out += " own-window";
  if (line.history) out += " history";
  // The number joins the last word written, so --restore=2 gives "restore=2" and a plain
  // --restore, which leaves the number unset, gives "restore".
  if (line.restore_copy) out += "=" + std::to_string(*line.restore_copy);
  if (line.help) out += " help";
  if (line.version) out += " version";
  return out;
}

TEST(CommandLineTest, ParsesTheOptionsAndNamesWhatItRefuses) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  // Some cases pin rules that are easy to break. --yes, --dry-run and --restore choose the console
  // by themselves, but --window keeps the last two in the window. In "-ci/etc/Kalimo.ini"
  // everything after the i is its value, and --release takes the next argument even when it starts
  // with a dash. --restore takes a number only after "=", so a separate "2" is a stray argument.
  // "--cons" is accepted as a unique beginning, whereas "--re" fits --release, --report and
  // --restore and is refused. A repeat is noticed across the short and long spellings and reported
  // under the long one.
  const Case cases[] = {
      {{}, "window"},
      {{"--console"}, "console"},
      {{"--yes"}, "console yes"},
      {{"-cy"}, "console yes"},
      {{"-y", "-c"}, "console yes"},
      {{"--ini", "/etc/Kalimo.ini"}, "window ini=/etc/Kalimo.ini"},
      {{"-i", "/etc/Kalimo.ini"}, "window ini=/etc/Kalimo.ini"},
      {{"-ci/etc/Kalimo.ini"}, "console ini=/etc/Kalimo.ini"},
      {{"--console", "--ini=/a b/Kalimo.ini", "--yes"}, "console yes ini=/a b/Kalimo.ini"},
      {{"--release=/srv/34/KalimoUD.mdb"}, "window release=/srv/34/KalimoUD.mdb"},
      {{"--release", "-weird name"}, "window release=-weird name"},
      {{"--report", "r.json"}, "window report=r.json"},
      {{"--dry-run"}, "console dry-run"},
      {{"--restore", "--yes"}, "console yes restore"},
      {{"--restore=2"}, "console restore=2"},
      {{"--restore=1", "--yes"}, "console yes restore=1"},
      {{"--restore", "2"}, "error: argument inattendu : 2"},
      {{"--restore="}, "error: l'option --restore attend une valeur"},
      {{"--restore=0"}, "error: l'option --restore attend le numéro d'une copie (1, 2, ...) : 0"},
      {{"--restore=deux"},
       "error: l'option --restore attend le numéro d'une copie (1, 2, ...) : deux"},
      {{"--restore=-1"}, "error: l'option --restore attend le numéro d'une copie (1, 2, ...) : -1"},
      {{"--restore=1000"},
       "error: l'option --restore attend le numéro d'une copie (1, 2, ...) : 1000"},
      {{"--cons"}, "console"},
      {{"--dry-run", "--window"}, "window dry-run own-window"},
      {{"--window", "--restore"}, "window restore own-window"},
      {{"--restore", "--window", "--ini", "K.ini"}, "window ini=K.ini restore own-window"},
      {{"--history"}, "window history"},
      {{"--history", "--window"}, "window own-window history"},
      {{"--window"}, "error: l'option --window va avec --dry-run, --restore ou --history"},
      {{"--restore", "--window", "--yes"}, "error: l'option --window ne va pas avec --yes"},
      {{"-c", "--dry-run", "--window"}, "error: l'option --window ne va pas avec --console"},
      {{"--help"}, "window help"},
      {{"-h"}, "window help"},
      {{"--version"}, "window version"},
      {{"-V"}, "window version"},
      {{"--yes", "--"}, "console yes"},
      {{"--ini"}, "error: l'option --ini attend une valeur"},
      {{"-i"}, "error: l'option --ini attend une valeur"},
      {{"--release"}, "error: l'option --release attend une valeur"},
      {{"--ini", ""}, "error: l'option --ini attend une valeur"},
      {{"--ini="}, "error: l'option --ini attend une valeur"},
      {{"--ini", "a", "-i", "b"}, "error: option donnée deux fois : --ini"},
      {{"--yes", "-y"}, "error: option donnée deux fois : --yes"},
      {{"--verbose"}, "error: option inconnue : --verbose"},
      {{"--verbose=2"}, "error: option inconnue : --verbose"},
      {{"--re"}, "error: option inconnue : --re"},
      {{"-cx"}, "error: option inconnue : -x"},
      {{"--console=oui"}, "error: l'option --console ne prend pas de valeur"},
      {{"--dry-run=1"}, "error: l'option --dry-run ne prend pas de valeur"},
      {{"Kalimo.ini"}, "error: argument inattendu : Kalimo.ini"},
      {{"--yes", "Kalimo.ini", "--console"}, "error: argument inattendu : Kalimo.ini"},
      {{"--", "--yes"}, "error: argument inattendu : --yes"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // Brackets keep empty arguments and spaces visible in a failure: "--ini" followed by "" reads
    // "[--ini][]".
    for (const auto& a : c.arguments) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    EXPECT_EQ(Describe(c.arguments), c.expected);
  }
}

TEST(CommandLineTest, HelpListsEveryOptionInFrench) {
  const std::string help = UsageText();
  EXPECT_TRUE(help.starts_with("Utilisation : kalimo-update [OPTION]...\n")) << help;
  // The spaces around each option are part of the pattern: they tie the match to the option
  // column, where an option without a short form is indented by six. The last two entries are no
  // options, but the data directory and the heading of the exit statuses.
  for (const char* option : {"  -c, --console ", "  -y, --yes ", "  -i, --ini=FICHIER ",
                             "      --release=FICHIER ", "      --report=FICHIER ",
                             "      --dry-run ", "      --restore[=N] ", "      --window ", "      --history ", "  -h, --help ",
                             "  -V, --version ", "/usr/share/kalimo-update/", "État de sortie"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
  }
}

// Every status the program can end with, in --help, the user guide's table
// and the manual page's EXIT STATUS section.
TEST(CommandLineTest, EveryExitStatusIsListedWhereThePersonLooks) {
  // A file that cannot be opened is reported by name and yields an empty string, which then stops
  // the test at the assertions on the sections.
  const auto read = [](const std::string& relative) {
    std::ifstream in(std::string(KALIMO_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in) << relative;
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Keeps the text from the heading to the end, so that numbers standing before the heading cannot
  // pass for a listed status.
  const auto section = [](const std::string& text, const std::string& start) {
    const std::size_t at = text.find(start);
    return at == std::string::npos ? std::string() : text.substr(at);
  };
  const std::string help = section(UsageText(), "État de sortie :");
  const std::string guide = section(read("docs/user.md"), "### Exit status");
  const std::string manual = section(read("packaging/kalimo-update.1"), ".SH EXIT STATUS");
  ASSERT_FALSE(help.empty());
  ASSERT_FALSE(guide.empty());
  ASSERT_FALSE(manual.empty());
  // The loop follows kExitStatuses, so a status added there fails here until all three texts list
  // it.
  for (const int status : kExitStatuses) {
    const std::string n = std::to_string(status);
    // The delimiters keep 1 from being found inside 10. Status 3, for instance, needs " 3 " or a
    // line starting with "3 " here, a table row starting "| 3 | " in the guide, and a line ".B 3"
    // in the manual page.
    EXPECT_TRUE(help.find(" " + n + " ") != std::string::npos ||
                help.find("\n" + n + " ") != std::string::npos)
        << n << " in --help:\n" << help;
    EXPECT_NE(guide.find("\n| " + n + " | "), std::string::npos) << n << " in docs/user.md";
    EXPECT_NE(manual.find("\n.B " + n + "\n"), std::string::npos) << n << " in kalimo-update.1";
  }
}

TEST(CommandLineTest, VersionNamesTheProgramAndTheReleaseItCarries) {
  // The program's version comes from the build, but the data number is spelled out and has to
  // change along with the release carried.
  EXPECT_EQ(VersionText(), std::string("kalimo-update ") + KALIMO_VERSION + "\nDonnées N° 34\n");
}

}  // namespace
}  // namespace kalimo
