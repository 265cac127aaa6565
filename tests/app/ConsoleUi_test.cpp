#include "app/console/ConsoleUi.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kalimo {
namespace {

using namespace std::chrono_literals;

class ConsoleUiTest : public ::testing::Test {
 protected:
  ConsoleUi MakeUi(bool terminal) {
    return ConsoleUi(out_, terminal, "Titre de l'outil", [this] { return now_; });
  }
  // The counters of one step of `rows` rows, the clock moving `step` per row.
  void CountRows(ConsoleUi& ui, int rows, ConsoleUi::Clock::duration step) {
    for (int row = 1; row <= rows; ++row) {
      ui.SetLabel(Label::kStatus2, " " + std::to_string(row) + " sur  " + std::to_string(rows));
      now_ += step;
    }
  }

  std::ostringstream out_;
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
  ui.ShowMessage("Installation terminée", "KalimoWare, mise à jour", MessageIcon::kNone);
  ui.ShowMessage("Erreur\nsur deux lignes", std::nullopt, MessageIcon::kStop);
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
            "[KalimoWare, mise à jour]\nInstallation terminée\n"
            "[Titre de l'outil]\nErreur\nsur deux lignes\n");
  EXPECT_TRUE(ui.Unloaded());
}

TEST_F(ConsoleUiTest, TerminalRewritesTheCounterInPlace) {
  ConsoleUi ui = MakeUi(true);
  ui.SetLabel(Label::kStatus1, "Mise à jour des photos");
  CountRows(ui, 12, 50ms);
  ui.Beep();
  ui.ShowMessage("Fin", "Titre", MessageIcon::kNone);

  EXPECT_EQ(out_.str(),
            "Mise à jour des photos\n"
            "\r 1 sur  12"
            "\r 3 sur  12"
            "\r 5 sur  12"
            "\r 7 sur  12"
            "\r 9 sur  12"
            "\r 11 sur  12"
            "\r 12 sur  12\n"
            "\a[Titre]\nFin\n");
}

TEST_F(ConsoleUiTest, CounterOfAnotherTableStartsItsOwnLine) {
  ConsoleUi ui = MakeUi(true);
  ui.SetLabel(Label::kStatus2, " 100 sur  100");
  ui.SetLabel(Label::kStatus2, " 1 sur  2");  // another table: a new step
  ui.Unload();

  EXPECT_EQ(out_.str(), "\r 100 sur  100\n\r 1 sur  2\n");
}

}  // namespace
}  // namespace kalimo
