#include "app/console/ConsoleUi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kalimo {
namespace {

using namespace std::chrono_literals;

class ConsoleUiTest : public ::testing::Test {
 protected:
  ConsoleUi MakeUi(bool terminal, const std::string& title = "Titre de l'outil") {
    return ConsoleUi(out_, err_, terminal, title, [this] { return now_; });
  }
  // The counters of one step of `rows` rows, the clock moving `step` per row.
  void CountRows(ConsoleUi& ui, int rows, ConsoleUi::Clock::duration step) {
    for (int row = 1; row <= rows; ++row) {
      ui.ShowRowCounter(row, rows);
      now_ += step;
    }
  }
  // The progress bar of the terminal, `filled` of its 30 places filled.
  static std::string Bar(int filled) {
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(30 - filled), '-') + "]";
  }

  std::ostringstream out_;
  std::ostringstream err_;
  ConsoleUi::Clock::time_point now_{};
};

TEST_F(ConsoleUiTest, LogOutputHasCaptionsCountersAtMostOnceASecondAndMessageBlocks) {
  ConsoleUi ui = MakeUi(false);
  ui.SetLabel(Label::kWait, "Veuillez patienter\r\nInstallation en cours");
  ui.SetLabel(Label::kStatus1, "Mise à jour des labos");
  ui.SetLabel(Label::kStatus2, "");
  ui.RepaintLabel(Label::kStatus2);
  CountRows(ui, 5, 10ms);  // one step, well under a second
  CountRows(ui, 3, 10ms);  // a second step in the same section
  ui.SetLabel(Label::kStatus1, "Mise à jour des remèdes");
  CountRows(ui, 2500, 1ms);  // 2.5 seconds
  ui.SetLabel(Label::kStatus1, "");
  ui.SetLabel(Label::kStatus2, "");
  ui.Beep();
  ui.ShowMessage("Erreur\nsur deux lignes", std::nullopt, MessageIcon::kStop);
  ui.ShowInformation("Installation terminée", "KalimoWare, mise à jour");
  ui.Unload();

  EXPECT_EQ(out_.str(),
            "Veuillez patienter\nInstallation en cours\n"
            "Mise à jour des labos\n"
            " 1 sur  5\n"
            " 5 sur  5\n"
            " 1 sur  3\n"
            " 3 sur  3\n"
            "Mise à jour des remèdes\n"
            " 1 sur  2500\n"
            " 1001 sur  2500\n"
            " 2001 sur  2500\n"
            " 2500 sur  2500\n"
            "[KalimoWare, mise à jour]\nInstallation terminée\n");
  // A box that reports a fault goes to the error stream.
  EXPECT_EQ(err_.str(), "[Titre de l'outil]\nErreur\nsur deux lignes\n");
  EXPECT_TRUE(ui.Unloaded());
}

TEST_F(ConsoleUiTest, TerminalDrawsAProgressBarInPlace) {
  ConsoleUi ui = MakeUi(true);
  ui.SetLabel(Label::kStatus1, "Mise à jour des photos");
  CountRows(ui, 12, 50ms);
  ui.Beep();
  ui.ShowMessage("Fin", "Titre", MessageIcon::kNone);

  EXPECT_EQ(out_.str(), "Mise à jour des photos\n"
                        "\r" + Bar(2) + "  1 sur  12    8 %"
                        "\r" + Bar(7) + "  3 sur  12   25 %"
                        "\r" + Bar(12) + "  5 sur  12   41 %"
                        "\r" + Bar(17) + "  7 sur  12   58 %"
                        "\r" + Bar(22) + "  9 sur  12   75 %"
                        "\r" + Bar(27) + "  11 sur  12   91 %"
                        "\r" + Bar(30) + "  12 sur  12  100 %\n"
                        "\a");
  EXPECT_EQ(err_.str(), "[Titre]\nFin\n");
}

TEST_F(ConsoleUiTest, TerminalTellsTheTimeLeftOnceTheStepHasRunASecond) {
  ConsoleUi ui = MakeUi(true);
  CountRows(ui, 100, 100ms);
  ui.Unload();

  const std::string out = out_.str();
  // Row 10 comes 0.9 s after row 1: too soon to tell.
  EXPECT_NE(out.find("\r" + Bar(3) + "  10 sur  100   10 %\r"), std::string::npos) << out;
  // Row 11 after 1 s for 10 rows: 89 rows left, 8.9 s, rounded up.
  EXPECT_NE(out.find("\r" + Bar(3) + "  11 sur  100   11 %  reste 0:09\r"), std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("\r" + Bar(30) + "  100 sur  100  100 %  reste 0:00\n")) << out;
}

TEST_F(ConsoleUiTest, TerminalWipesWhatALongerLineLeft) {
  ConsoleUi ui = MakeUi(true);
  ui.SetLabel(Label::kStatus2, "Profil N° 1000");
  now_ += 1s;
  ui.SetLabel(Label::kStatus2, "Profil N° 2");
  ui.Unload();

  EXPECT_EQ(out_.str(), "\rProfil N° 1000\rProfil N° 2   \n");
}

TEST_F(ConsoleUiTest, CounterOfAnotherTableStartsItsOwnLine) {
  ConsoleUi ui = MakeUi(true);
  ui.ShowRowCounter(100, 100);
  ui.ShowRowCounter(1, 2);  // another table: a new step
  ui.Unload();

  EXPECT_EQ(out_.str(), "\r" + Bar(30) + "  100 sur  100  100 %\n\r" + Bar(15) + "  1 sur  2   50 %\n");
}

// The data update gives its row counters as numbers and the nutrition
// profiles' numbers as text: a log shows each step's last counter before
// what follows it.
TEST_F(ConsoleUiTest, ARunsCountersAndProfileNumbersInALog) {
  ConsoleUi ui = MakeUi(false);
  ui.SetLabel(Label::kStatus1, "Mise à jour des remèdes");
  CountRows(ui, 2500, 1ms);
  CountRows(ui, 3, 10ms);  // another step: the last value of the first shows first
  ui.SetLabel(Label::kStatus2, "Profil N° 3");
  CountRows(ui, 12, 400ms);
  ui.SetLabel(Label::kStatus1, "Rangement des remèdes");
  ui.Unload();

  EXPECT_EQ(out_.str(),
            "Mise à jour des remèdes\n"
            " 1 sur  2500\n"
            " 1001 sur  2500\n"
            " 2001 sur  2500\n"
            " 2500 sur  2500\n"
            " 1 sur  3\n"
            " 4 sur  12\n"
            " 7 sur  12\n"
            " 10 sur  12\n"
            " 12 sur  12\n"
            "Rangement des remèdes\n");
}

TEST_F(ConsoleUiTest, ARunsCountersAndProfileNumbersOnATerminal) {
  ConsoleUi ui = MakeUi(true);
  ui.SetLabel(Label::kStatus1, "Mise à jour des remèdes");
  CountRows(ui, 2500, 1ms);
  CountRows(ui, 3, 10ms);
  ui.SetLabel(Label::kStatus2, "Profil N° 3");
  CountRows(ui, 12, 400ms);
  ui.SetLabel(Label::kStatus1, "Rangement des remèdes");
  ui.Unload();

  const std::string out = out_.str();
  EXPECT_NE(out.find("\r" + Bar(30) + "  2500 sur  2500  100 %  reste 0:00\n\r" + Bar(10) +
                     "  1 sur  3   33 %"),
            std::string::npos)
      << out;
  // The profile number came within a tenth of a second of the last line: the
  // next counter took its place.
  EXPECT_EQ(out.find("Profil"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\r" + Bar(30) + "  12 sur  12  100 %  reste 0:00\nRangement des remèdes\n"))
      << out;
}

}  // namespace
}  // namespace kalimo

namespace kalimo {
namespace {

// An output on a full disk: every write fails, none stops the caller, and
// the first failure's cause is kept while the fault box still reaches the
// error stream.
TEST(ConsoleUiOutputTest, AFailingOutputIsNotedOnceAndNothingStops) {
  std::ofstream full("/dev/full");
  ASSERT_TRUE(full.is_open());
  std::ostringstream err;
  ConsoleUi ui(full, err, false, "Titre");
  EXPECT_EQ(ui.OutputFault(), std::nullopt);
  ui.WriteLine("Mise à jour des données de KALIMOWARE");
  EXPECT_EQ(ui.OutputFault(), ENOSPC);
  ui.SetLabel(Label::kStatus1, "Mise à jour des labos");
  ui.ShowRowCounter(1, 10);
  ui.ShowMessage("Erreur", std::nullopt, MessageIcon::kNone);
  ui.ShowInformation("Installation terminée", std::nullopt);
  ui.Unload();
  EXPECT_EQ(ui.OutputFault(), ENOSPC);
  EXPECT_EQ(err.str(), "[Titre]\nErreur\n");
  EXPECT_TRUE(ui.Unloaded());
}

TEST(ConsoleUiOutputTest, AnOutputThatTakesEverythingHasNoFault) {
  std::ostringstream out, err;
  ConsoleUi ui(out, err, true, "Titre");
  ui.WriteLine("ligne");
  ui.ShowRowCounter(5, 10);
  ui.Unload();
  EXPECT_EQ(ui.OutputFault(), std::nullopt);
}

}  // namespace
}  // namespace kalimo
