#include "app/console/ConsoleFrontEnd.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "SampleInstallationFixture.h"

namespace kalimo {
namespace {

const std::string kHeader =
    "Mise à jour des données de KALIMOWARE\n"
    "KALIMOWARE : mise  à  jour  des  données  N° 34\n"
    "Veillez à ce que Kalimoware soit fermé avant de lancer la mise à jour\n"
    "L'installation peut durer quelques minutes\n";

// On a terminal the answer and its line break are echoed by the terminal, not
// written by the program: the question waits on its own line, and only the end
// of input, which echoes nothing, needs the program to end the line.
TEST(ConsoleFrontEndTest, OnATerminalTheAnswerIsTypedAfterTheQuestion) {
  constexpr const char* kQuestion = "Démarrer la mise à jour ? [O/n] ";
  struct Case {
    const char* name;
    std::string input;
    std::string dialogue;
  };
  const Case cases[] = {
      {"n", "n\n", std::string(kQuestion) + "Mise à jour annulée.\n"},
      {"end of input", "", std::string(kQuestion) + "\nMise à jour annulée.\n"},
      {"a word, then non", "plus tard\nnon\n",
       std::string(kQuestion) + "Répondez o (oui) pour démarrer ou n (non) pour annuler.\n" +
           kQuestion + "Mise à jour annulée.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SampleInstallation sample;
    MainFormOptions options;
    options.release_path = sample.ReleasePath();
    options.settings = ToolSettings{"", kDefaultApplicationTitle};
    options.ini_override = sample.IniPath();
    std::istringstream in(c.input);
    std::ostringstream out, err;

    const int status = RunConsoleFrontEnd(
        options, ConsoleTask::kUpdate, false,
        {.in = in, .out = out, .err = err, .input_is_terminal = true, .output_is_terminal = true});

    EXPECT_EQ(status, 3);
    const std::string standing = "Base de données : " + sample.CataloguePath() +
                                 "\nMise à jour actuelle : aucune\nMise à jour apportée : N° 34\n";
    EXPECT_EQ(out.str(), kHeader + standing + c.dialogue);
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace kalimo
