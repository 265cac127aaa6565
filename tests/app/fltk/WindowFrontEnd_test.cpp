// The whole program through its window, under Xvfb: kalimo-update copied
// beside a sample installation's release database, started without options
// (a display is there, so the window opens), clicked with real input events
// and its boxes answered with the Return key.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SampleInstallationFixture.h"
#include "ChildProcess.h"
#include "XSession.h"
#include "app/WindowLayout.h"
#include "safeguard/CopyRecord.h"

namespace kalimo {
namespace {

using testing::Rgb;
using testing::Screenshot;
using namespace std::chrono_literals;

const std::vector<int> kBandReds = {120, 115, 111, 106, 101, 96, 92, 87, 82, 78, 73, 68, 64,
                                    59,  54,  49,  45,  40,  35, 31, 26, 21, 16, 12, 7,  2};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Systeme.LastUpdate of the catalogue; nothing when it cannot be read.
std::optional<int> LastUpdate(const std::string& catalogue) {
  sqlite3* db = nullptr;
  std::optional<int> value;
  if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT LastUpdate FROM Systeme", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

PixelRect Place(const TwipsRect& twips) { return ToPixels(twips, 15, 15); }

class WindowFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::XToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    testing::SharedXDisplay();
  }

  // Copies the program beside the sample's release database and starts it
  // with the sample's configuration folder; returns the window.
  // A shared release folder that holds nothing, whatever the machine has installed.
  static std::string NoReleaseDir(const testing::SampleInstallation& sample) {
    return (sample.Root() / "aucune-livraison").string();
  }

  std::string Start(const testing::SampleInstallation& sample, const std::string& config_home,
                    const std::vector<std::string>& arguments = {}) {
    const std::filesystem::path program =
        std::filesystem::path(sample.ToolDirectory()) / "kalimo-update";
    std::filesystem::copy_file(KALIMO_UPDATE_BINARY, program,
                               std::filesystem::copy_options::overwrite_existing);
    child_ = std::make_unique<testing::BackgroundProcess>(
        program.string(), arguments,
        testing::BackgroundOptions{.extra_environment = {{"XDG_CONFIG_HOME", config_home},
                                                         {"XDG_STATE_HOME", StateHome(sample)},
                                                         {"HOME", Home(sample)},
                                                         // never a release the machine holds
                                                         {"KALIMO_RELEASE_DIR", NoReleaseDir(sample)}},
                                   .error_file = (sample.Root() / "stderr.txt").string()});
    const std::optional<std::string> window = testing::WaitForWindow("KALIMOWARE", 20s);
    if (!window) {
      const std::optional<int> status = child_->Wait(1s);
      ADD_FAILURE() << "the window did not open; the program "
                    << (status ? "ended with " + std::to_string(*status) : "still runs")
                    << ": " << ReadBytes((sample.Root() / "stderr.txt").string());
    }
    return window.value_or("");
  }

  // The user's state folder and home folder of the runs, inside the sample.
  static std::string StateHome(const testing::SampleInstallation& sample) {
    return (sample.Root() / "state").string();
  }
  static std::string Home(const testing::SampleInstallation& sample) {
    std::filesystem::create_directories(sample.Root() / "home");
    return (sample.Root() / "home").string();
  }
  // The tasks of the kept reports, newest first.
  static std::vector<std::string> KeptTasks(const testing::SampleInstallation& sample) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = sample.Root() / "state" / "kalimo-update";
    if (std::filesystem::exists(folder)) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.rbegin(), files.rend());
    std::vector<std::string> tasks;
    for (const auto& file : files) {
      const nlohmann::json report = nlohmann::json::parse(ReadBytes(file.string()));
      tasks.push_back(report["task"].get<std::string>() + " " +
                      report["outcome"].get<std::string>());
    }
    return tasks;
  }

  // The box over `main_window`, once it has the keyboard focus.
  std::optional<std::string> FocusedBox(const std::string& main_window) {
    const std::optional<std::string> box = testing::WaitForOtherWindow(main_window, 60s);
    if (!box) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (testing::FocusedWindow() != *box && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    return box;
  }

  // The next box over the window: its name, then Return.
  std::string AnswerBox(const std::string& main_window) {
    return AnswerBoxReading(main_window).name;
  }
  // The same, with the box's text and the window's own words while the box is up.
  struct BoxSeen {
    std::string name;
    std::string text;
    std::string window_text;
  };
  BoxSeen AnswerBoxReading(const std::string& main_window) {
    const std::optional<std::string> box = FocusedBox(main_window);
    if (!box) return {"(no box)", "", ""};
    const BoxSeen seen{testing::WindowName(*box), testing::WaitForText(*box, "", 5s),
                       testing::WindowText(main_window)};
    testing::PressKey("Return");
    testing::WaitUntilGone(*box, 5s);
    return seen;
  }

  // Answers the question box over `main_window`: a real click on "Oui", or
  // Return, which gives its default; returns the box's title.
  std::string AnswerQuestion(const std::string& main_window, bool yes) {
    const std::optional<std::string> box = FocusedBox(main_window);
    if (!box) return "(no box)";
    const std::string name = testing::WindowName(*box);
    if (yes) {
      // Two buttons of 88 pixels 16 apart, centred, 8 + 4 pixels above the bottom.
      const testing::Screenshot shown = testing::Screenshot::Take(*box);
      testing::Click(*box, (shown.width() - 192) / 2 + 44, shown.height() - 25);
    } else {
      testing::PressKey("Return");
    }
    testing::WaitUntilGone(*box, 5s);
    return name;
  }

  std::unique_ptr<testing::BackgroundProcess> child_;
};

TEST_F(WindowFrontEndTest, StartButtonRunsTheUpdateToTheEnd) {
  testing::SampleInstallation sample({.scale = 0});
  // Release 33 has no LastUpdate field yet; the schema upgrade adds it.
  ASSERT_NE(LastUpdate(sample.CataloguePath()), 34);
  const std::string window = Start(sample, sample.ConfigHome());
  ASSERT_FALSE(window.empty());
  // The start-up checks passed: the window is topmost, and no box.
  const std::vector<std::string> states =
      testing::WaitForState(window, "_NET_WM_STATE_ABOVE", 5s);
  EXPECT_EQ(testing::VisibleWindows("."), std::vector<std::string>{window});
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());

  // The window at rest, where the form is exact.
  const char* shots = std::getenv("KALIMO_SCREENSHOT_DIR");
  const Screenshot rest =
      Screenshot::Take(window, shots != nullptr ? std::string(shots) + "/window.png" : "");
  ASSERT_EQ(rest.width(), 627);
  ASSERT_EQ(rest.height(), 338);
  const DrawingScale scale(15, 15);
  for (std::size_t k = 0; k < kBandReds.size(); ++k) {
    const int row = RoundHalfEven(scale.YToPixels(2.0 * static_cast<double>(k)));
    EXPECT_EQ(rest.At(3, row), (Rgb{kBandReds[k], 0, 0})) << "band " << k;
  }
  for (const TwipsRect& button : {kBoutonOKRect, kBoutonAnnulerRect}) {
    const PixelRect r = Place(button);
    EXPECT_EQ(rest.At(r.x + 6, r.y + r.h / 2), (Rgb{255, 192, 128}));
  }
  EXPECT_GT(rest.Count(0, 40, 627, 100, Rgb{255, 255, 255}), 2000);

  const PixelRect ok = Place(kBoutonOKRect);
  testing::Click(window, ok.x + ok.w / 2, ok.y + ok.h / 2);
  const std::optional<std::string> box = testing::WaitForOtherWindow(window, 60s);
  ASSERT_TRUE(box);
  // "Installation terminée" comes after the window was made not topmost.
  const std::vector<std::string> final_states = testing::WindowStates(window);
  EXPECT_EQ(std::find(final_states.begin(), final_states.end(), "_NET_WM_STATE_ABOVE"),
            final_states.end());
  // The outcome is in the wait text's place behind the box.
  const PixelRect wait = Place(kLabelWaitRect);
  const Screenshot done = Screenshot::Take(window);
  EXPECT_GT(done.Count(wait.x, wait.y, wait.w, wait.h, Rgb{255, 255, 255}), 150);
  EXPECT_EQ(AnswerBox(window), "KalimoWare, mise à jour");

  EXPECT_EQ(child_->Wait(10s), 0);
  EXPECT_EQ(LastUpdate(sample.CataloguePath()), 34);
}

TEST_F(WindowFrontEndTest, ReportOptionWritesTheWindowsRunAsJson) {
  testing::SampleInstallation sample({.scale = 0});
  const std::string report_path = (sample.Root() / "compte-rendu.json").string();
  const std::string window = Start(sample, sample.ConfigHome(), {"--report", report_path});
  ASSERT_FALSE(window.empty());
  const PixelRect ok = Place(kBoutonOKRect);
  testing::Click(window, ok.x + ok.w / 2, ok.y + ok.h / 2);
  EXPECT_EQ(AnswerBox(window), "KalimoWare, mise à jour");
  EXPECT_EQ(child_->Wait(10s), 0);

  const nlohmann::json report = nlohmann::json::parse(ReadBytes(report_path));
  EXPECT_EQ(report["outcome"], "succeeded");
  EXPECT_EQ(report["catalogue"], sample.CataloguePath());
  ASSERT_FALSE(report["tables"].empty());
  // After the group the schema upgrade adds.
  ASSERT_GE(report["tables"].size(), 2u);
  EXPECT_EQ(report["tables"][0]["table"], "Groupe de remedes");
  EXPECT_EQ(report["tables"][1]["table"], "Labos");
  EXPECT_EQ(report["tables"][1]["read"], 4);
  EXPECT_EQ(report["changes"]["remedies_added"]["count"], 6);
}

TEST_F(WindowFrontEndTest, CancelButtonTouchesNothing) {
  testing::SampleInstallation sample({.scale = 0});
  const std::string before = ReadBytes(sample.CataloguePath());
  const std::string window = Start(sample, sample.ConfigHome());
  ASSERT_FALSE(window.empty());
  const PixelRect annuler = Place(kBoutonAnnulerRect);
  testing::Click(window, annuler.x + annuler.w / 2, annuler.y + annuler.h / 2);
  EXPECT_EQ(child_->Wait(10s), 3);
  EXPECT_TRUE(testing::VisibleWindows(".").empty());
  EXPECT_EQ(ReadBytes(sample.CataloguePath()), before);
}

TEST_F(WindowFrontEndTest, CloseBoxWhileWaitingCancels) {
  testing::SampleInstallation sample({.scale = 0});
  const std::string before = ReadBytes(sample.CataloguePath());
  const std::string window = Start(sample, sample.ConfigHome());
  ASSERT_FALSE(window.empty());
  testing::SendCloseRequest(window);
  EXPECT_EQ(child_->Wait(10s), 3);
  EXPECT_EQ(ReadBytes(sample.CataloguePath()), before);
}

TEST_F(WindowFrontEndTest, ClicksAndCloseBoxDuringTheRunAreSetAside) {
  testing::SampleInstallation sample({.scale = 1});
  const std::string window = Start(sample, sample.ConfigHome());
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(testing::WindowClass(window), "kalimo-update/Kalimo-update");
  const PixelRect ok = Place(kBoutonOKRect);
  const PixelRect annuler = Place(kBoutonAnnulerRect);
  testing::Click(window, ok.x + ok.w / 2, ok.y + ok.h / 2);
  // While the stages run: the close box, cancel, and start again.
  testing::SendCloseRequest(window);
  testing::Click(window, annuler.x + annuler.w / 2, annuler.y + annuler.h / 2);
  testing::Click(window, ok.x + ok.w / 2, ok.y + ok.h / 2);
  const BoxSeen end = AnswerBoxReading(window);
  EXPECT_EQ(end.name, "KalimoWare, mise à jour");
  EXPECT_EQ(end.text, "Installation terminée");
  // Behind the result box: the outcome, no stage caption nor counter; the two
  // buttons stay enabled, as the update's window always had them.
  EXPECT_EQ(end.window_text,
            "Wait: Installation terminée\nStatus1: \nStatus2: \n"
            "Button: Cliquez ici pour démarrer\nButton: Annuler\n");
  EXPECT_EQ(child_->Wait(20s), 0);
  EXPECT_EQ(LastUpdate(sample.CataloguePath()), 34);
  EXPECT_EQ(KeptTasks(sample), std::vector<std::string>{"update succeeded"});
}

TEST_F(WindowFrontEndTest, MissingConfigurationIsReportedInBoxesAndEndsTheTool) {
  testing::SampleInstallation sample({.scale = 0});
  const std::string before = ReadBytes(sample.CataloguePath());
  // A configuration folder without Kalimo.ini; the other two places have none either.
  const std::filesystem::path empty_config = sample.Root() / "empty-config";
  std::filesystem::create_directories(empty_config);
  const std::string window = Start(sample, empty_config.string());
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(AnswerBox(window), "KalimoWare, mise à jour des données");
  EXPECT_EQ(AnswerBox(window), "KalimoWare, complément d'installation");
  EXPECT_EQ(child_->Wait(10s), 1);
  EXPECT_EQ(ReadBytes(sample.CataloguePath()), before);
}

// The small windows of the desktop menu's actions, at 15 twips a pixel.
void ClickTaskButton(const std::string& window, const TwipsRect& button) {
  const PixelRect r = Place(button);
  testing::Click(window, r.x + r.w / 2, r.y + r.h / 2);
}

// Pixels of the list's selection colour (the update window's button face).
int SelectedPixels(const Screenshot& shot) {
  const PixelRect list = Place(kTaskListRect);
  return shot.Count(list.x, list.y, list.w, list.h, Rgb{255, 192, 128});
}

TEST_F(WindowFrontEndTest, TrialWindowShowsTheAccountSavesItAndLeavesTheCatalogueUntouched) {
  testing::SampleInstallation sample({.scale = 0});
  const std::string before = ReadBytes(sample.CataloguePath());
  const std::string window = Start(sample, sample.ConfigHome(), {"--dry-run", "--window"});
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(testing::WindowName(window), "Essai de la mise à jour de KALIMOWARE");
  // Its words are published once it is drawn.
  testing::WaitForText(window, "Button: Démarrer l'essai\n", 5s);
  const Screenshot rest = Screenshot::Take(window);
  ASSERT_EQ(rest.width(), 627);
  ASSERT_EQ(rest.height(), 480);
  // The update window's bands and buttons.
  EXPECT_EQ(rest.At(3, 0), (Rgb{120, 0, 0}));
  const PixelRect act = Place(kTaskActRect);
  EXPECT_EQ(rest.At(act.x + 6, act.y + act.h / 2), (Rgb{255, 192, 128}));

  EXPECT_NE(testing::WindowText(window).find("Button: Démarrer l'essai\n"
                                             "Button: Enregistrer le compte rendu (inactive)\n"
                                             "Button: Fermer\n"),
            std::string::npos)
      << testing::WindowText(window);

  ClickTaskButton(window, kTaskActRect);
  const BoxSeen end = AnswerBoxReading(window);
  EXPECT_EQ(end.name, "KalimoWare, mise à jour");
  EXPECT_EQ(end.text, "Essai terminé : la base de données n'a pas été modifiée.");
  // Behind the box: the outcome, no stage, and nothing to click but the box.
  EXPECT_NE(end.window_text.find("Wait: Essai terminé : la base de données n'a pas été modifiée.\n"
                                 "Status1: \nStatus2: \n"
                                 "Button: Démarrer l'essai (inactive)\n"
                                 "Button: Enregistrer le compte rendu (inactive)\n"
                                 "Button: Fermer (inactive)\n"),
            std::string::npos)
      << end.window_text;
  EXPECT_EQ(end.window_text.find("Installation"), std::string::npos) << end.window_text;
  // The window stays, its list now the account.
  const std::string after = testing::WaitForText(window, "Button: Fermer\n", 5s);
  EXPECT_NE(after.find("List:     Laboratoires\t4\t"), std::string::npos) << after;
  EXPECT_NE(after.find("Last: Dernière opération : essai du "), std::string::npos) << after;
  // The list drawn again where the box was, once the box has gone.
  const PixelRect list = Place(kTaskListRect);
  const auto drawn = std::chrono::steady_clock::now() + 5s;
  while (Screenshot::Take(window).SameArea(rest, list.x, list.y, list.w, list.h) &&
         std::chrono::steady_clock::now() < drawn) {
    std::this_thread::sleep_for(50ms);
  }
  const char* shots = std::getenv("KALIMO_SCREENSHOT_DIR");
  const Screenshot account =
      Screenshot::Take(window, shots != nullptr ? std::string(shots) + "/trial-window.png" : "");
  EXPECT_FALSE(account.SameArea(rest, list.x, list.y, list.w, list.h));

  // The file chooser opens on the home folder with a dated name; Return takes it.
  ClickTaskButton(window, kTaskSaveRect);
  const std::optional<std::string> chooser =
      testing::WaitForWindow("Enregistrer le compte rendu", 20s);
  ASSERT_TRUE(chooser);
  std::this_thread::sleep_for(500ms);
  testing::PressKeyIn(*chooser, "Return");
  ASSERT_TRUE(testing::WaitUntilGone(*chooser, 10s));
  const BoxSeen saved_box = AnswerBoxReading(window);
  EXPECT_EQ(saved_box.name, "Essai sans modifier la base");
  EXPECT_TRUE(saved_box.text.starts_with("Le compte rendu de l'essai a été enregistré dans " +
                                         Home(sample) + "/essai-kalimo-"))
      << saved_box.text;
  std::vector<std::filesystem::path> saved;
  // The home folder may also hold the toolkit's preferences (.fltk).
  for (const auto& entry : std::filesystem::directory_iterator(Home(sample))) {
    if (entry.path().filename().string().starts_with("essai-kalimo-")) {
      saved.push_back(entry.path());
    }
  }
  ASSERT_EQ(saved.size(), 1u);
  const std::string text = ReadBytes(saved[0].string());
  EXPECT_NE(text.find("Base de données : " + sample.CataloguePath() + "\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Essai terminé : la base de données n'a pas été modifiée.\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("Compte rendu (sur la copie) :\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Laboratoires"), std::string::npos) << text;
  // What changed by name comes before the counts.
  const std::size_t added = text.find("nouveaux remèdes : ");
  EXPECT_NE(added, std::string::npos) << text;
  EXPECT_LT(added, text.find("Laboratoires"));
  EXPECT_NE(text.find("remèdes retirés : "), std::string::npos) << text;

  ClickTaskButton(window, kTaskCloseRect);
  EXPECT_EQ(child_->Wait(10s), 0);
  EXPECT_TRUE(ReadBytes(sample.CataloguePath()) == before);
  EXPECT_EQ(KeptTasks(sample), std::vector<std::string>{"dry-run succeeded"});
}

TEST_F(WindowFrontEndTest, TrialWindowClosedBeforeItStartsIsACancelledTrial) {
  testing::SampleInstallation sample({.scale = 0});
  const std::string before = ReadBytes(sample.CataloguePath());
  const std::string window = Start(sample, sample.ConfigHome(), {"--dry-run", "--window"});
  ASSERT_FALSE(window.empty());
  testing::SendCloseRequest(window);
  EXPECT_EQ(child_->Wait(10s), 3);
  EXPECT_TRUE(ReadBytes(sample.CataloguePath()) == before);
  EXPECT_EQ(KeptTasks(sample), std::vector<std::string>{"dry-run cancelled"});
}

// An update from the console first, so that a copy of the catalogue exists.
void UpdateInTheConsole(const testing::SampleInstallation& sample, const std::string& state) {
  const std::string program = sample.ToolDirectory() + "/kalimo-update";
  std::filesystem::copy_file(KALIMO_UPDATE_BINARY, program,
                             std::filesystem::copy_options::overwrite_existing);
  std::map<std::string, std::string> environment = testing::CurrentEnvironment();
  environment["XDG_CONFIG_HOME"] = sample.ConfigHome();
  environment["XDG_STATE_HOME"] = state;
  const testing::ProcessResult run = testing::RunProcess(program, {"--yes"}, environment);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
}

TEST_F(WindowFrontEndTest, RestoreWindowListsTheCopyAndPutsItBack) {
  testing::SampleInstallation sample({.scale = 0});
  // The restore gives back the copy page for page; only SQLite's change
  // counters in the header move on, which the checksum leaves out.
  const std::string start = DatabaseChecksum(sample.CataloguePath());
  UpdateInTheConsole(sample, StateHome(sample));
  ASSERT_NE(DatabaseChecksum(sample.CataloguePath()), start);
  ASSERT_EQ(DatabaseChecksum(sample.CataloguePath() + ".avant-34"), start);

  const std::string window = Start(sample, sample.ConfigHome(), {"--restore", "--window"});
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(testing::WindowName(window), "Remise en place de la copie de KALIMOWARE");
  testing::WaitForText(window, "Wait: Choisissez la copie", 10s);
  const char* shots = std::getenv("KALIMO_SCREENSHOT_DIR");
  const Screenshot listed =
      Screenshot::Take(window, shots != nullptr ? std::string(shots) + "/restore-window.png" : "");
  // The copy's line is chosen: the selection's colour across it.
  EXPECT_GT(SelectedPixels(listed), 2000);
  const std::string choosing = testing::WindowText(window);
  EXPECT_NE(choosing.find("Wait: Choisissez la copie, puis « Remettre cette copie ».\n"
                          "Status1: \nStatus2: \nButton: Remettre cette copie\nButton: Fermer\n"),
            std::string::npos)
      << choosing;
  EXPECT_NE(choosing.find("List: Copie faite le\tBase à la mise à jour\tTaille\nList: "),
            std::string::npos)
      << choosing;
  // Nothing was put back before the click.
  EXPECT_NE(DatabaseChecksum(sample.CataloguePath()), start);

  ClickTaskButton(window, kTaskActRect);
  // Nothing is written before the question is answered "Oui".
  ASSERT_TRUE(testing::WaitForOtherWindow(window, 10s));
  EXPECT_NE(DatabaseChecksum(sample.CataloguePath()), start);
  EXPECT_EQ(AnswerQuestion(window, true), "KalimoWare, remise en place de la copie");
  const BoxSeen put_back = AnswerBoxReading(window);
  EXPECT_EQ(put_back.name, "KalimoWare, remise en place de la copie");
  EXPECT_TRUE(put_back.text.starts_with("La copie du ")) << put_back.text;
  // Behind the box, what happened; the copy's progress is over.
  EXPECT_NE(put_back.window_text.find("Wait: " + put_back.text + "\nStatus1: \nStatus2: \n"
                                      "Button: Remettre cette copie (inactive)\n"
                                      "Button: Fermer (inactive)\n"),
            std::string::npos)
      << put_back.window_text;
  EXPECT_NE(testing::WaitForText(window, "Wait: La copie a été remise en place.\n", 5s)
                .find("Wait: La copie a été remise en place.\n"),
            std::string::npos);
  EXPECT_EQ(DatabaseChecksum(sample.CataloguePath()), start);
  ClickTaskButton(window, kTaskCloseRect);
  EXPECT_EQ(child_->Wait(10s), 0);
  EXPECT_EQ(DatabaseChecksum(sample.CataloguePath()), start);
  EXPECT_EQ(KeptTasks(sample),
            (std::vector<std::string>{"restore succeeded", "update succeeded"}));
}

TEST_F(WindowFrontEndTest, RestoreWindowAsksBeforeWritingAndNonIsTheDefault) {
  testing::SampleInstallation sample({.scale = 0});
  UpdateInTheConsole(sample, StateHome(sample));
  const std::string updated = ReadBytes(sample.CataloguePath());
  const std::string window = Start(sample, sample.ConfigHome(), {"--restore", "--window"});
  ASSERT_FALSE(window.empty());
  testing::WaitForText(window, "Wait: Choisissez la copie", 10s);
  ClickTaskButton(window, kTaskActRect);
  EXPECT_EQ(AnswerQuestion(window, false), "KalimoWare, remise en place de la copie");
  ClickTaskButton(window, kTaskCloseRect);
  EXPECT_EQ(child_->Wait(10s), 3);
  EXPECT_TRUE(ReadBytes(sample.CataloguePath()) == updated);
  EXPECT_EQ(KeptTasks(sample),
            (std::vector<std::string>{"restore cancelled", "update succeeded"}));
}

TEST_F(WindowFrontEndTest, RestoreWindowClosedWhileChoosingPutsNothingBack) {
  testing::SampleInstallation sample({.scale = 0});
  UpdateInTheConsole(sample, StateHome(sample));
  const std::string updated = ReadBytes(sample.CataloguePath());
  const std::string window = Start(sample, sample.ConfigHome(), {"--restore", "--window"});
  ASSERT_FALSE(window.empty());
  testing::WaitForText(window, "Wait: Choisissez la copie", 10s);
  ClickTaskButton(window, kTaskCloseRect);
  EXPECT_EQ(child_->Wait(10s), 3);
  EXPECT_TRUE(ReadBytes(sample.CataloguePath()) == updated);
  EXPECT_EQ(KeptTasks(sample),
            (std::vector<std::string>{"restore cancelled", "update succeeded"}));
}

TEST_F(WindowFrontEndTest, FailedUpdateTellsAfterItsErrorBoxThatTheCopyCanBePutBack) {
  testing::SampleInstallation sample({.scale = 0});
  // A table the data update needs is gone: the run fails after the backup.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(sample.CataloguePath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE Remedes", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string window = Start(sample, sample.ConfigHome());
  ASSERT_FALSE(window.empty());
  const PixelRect ok = Place(kBoutonOKRect);
  testing::Click(window, ok.x + ok.w / 2, ok.y + ok.h / 2);
  EXPECT_EQ(AnswerBox(window), "KalimoWare, mise à jour des données");
  EXPECT_EQ(AnswerBox(window), "KalimoWare, remise en place de la copie");
  EXPECT_EQ(child_->Wait(10s), 1);
  EXPECT_TRUE(std::filesystem::exists(sample.CataloguePath() + ".avant-34"));
}

// The kept report of the newest run.
nlohmann::json NewestReport(const std::string& state) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(state + "/kalimo-update")) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files.empty() ? nlohmann::json() : nlohmann::json::parse(ReadBytes(files.back()));
}

TEST_F(WindowFrontEndTest, AMissingReleaseIsToldInBothWindowsAndKeptWithItsReason) {
  testing::SampleInstallation sample({.scale = 0});
  std::filesystem::remove(sample.ReleasePath());
  const std::string missing = "Impossible de trouver le fichier " + sample.ReleasePath();

  const std::string window = Start(sample, sample.ConfigHome());
  ASSERT_FALSE(window.empty());
  const PixelRect ok = Place(kBoutonOKRect);
  testing::Click(window, ok.x + ok.w / 2, ok.y + ok.h / 2);
  const BoxSeen first = AnswerBoxReading(window);
  EXPECT_TRUE(first.text.starts_with(missing)) << first.text;
  // Behind a box that tells a fault: read it, not "installation under way".
  EXPECT_TRUE(first.window_text.starts_with("Wait: Veuillez lire le message\n"))
      << first.window_text;
  EXPECT_EQ(AnswerBox(window), "KalimoWare, complément d'installation");
  EXPECT_EQ(child_->Wait(10s), 1);
  const nlohmann::json update = NewestReport(StateHome(sample));
  EXPECT_EQ(update["outcome"], "refused");
  EXPECT_TRUE(update["refusal"].get<std::string>().starts_with(missing)) << update.dump();
  EXPECT_EQ(update["reason"], update["refusal"]);

  const std::string trial = Start(sample, sample.ConfigHome(), {"--dry-run", "--window"});
  ASSERT_FALSE(trial.empty());
  ClickTaskButton(trial, kTaskActRect);
  const BoxSeen trial_box = AnswerBoxReading(trial);
  EXPECT_TRUE(trial_box.text.starts_with(missing)) << trial_box.text;
  EXPECT_EQ(trial_box.window_text.find("Installation"), std::string::npos) << trial_box.window_text;
  AnswerBox(trial);
  const std::string after = testing::WaitForText(trial, "Wait: L'essai n'a pas pu commencer.", 5s);
  EXPECT_NE(after.find("Wait: L'essai n'a pas pu commencer.\nStatus1: \nStatus2: \n"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("Last: Dernière opération : essai du "), std::string::npos) << after;
  ClickTaskButton(trial, kTaskCloseRect);
  EXPECT_EQ(child_->Wait(10s), 1);
  EXPECT_EQ(NewestReport(StateHome(sample))["reason"], update["reason"]);
}

TEST_F(WindowFrontEndTest, HistoryWindowListsTheKeptRunsAndShowsTheChosenOnesAccount) {
  testing::SampleInstallation sample({.scale = 0});
  UpdateInTheConsole(sample, StateHome(sample));
  // Then an update refused for a missing release: a reason to show.
  std::filesystem::remove(sample.ReleasePath());
  {
    std::map<std::string, std::string> environment = testing::CurrentEnvironment();
    environment["XDG_CONFIG_HOME"] = sample.ConfigHome();
    environment["XDG_STATE_HOME"] = StateHome(sample);
    environment["KALIMO_RELEASE_DIR"] = NoReleaseDir(sample);
    const testing::ProcessResult refused =
        testing::RunProcess(sample.ToolDirectory() + "/kalimo-update", {"--yes"}, environment);
    ASSERT_EQ(refused.status, 1) << refused.out << refused.err;
  }

  const std::string window = Start(sample, sample.ConfigHome(), {"--history", "--window"});
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(testing::WindowName(window), "Historique des mises à jour de KALIMOWARE");
  EXPECT_EQ(testing::WindowClass(window), "kalimo-update/Kalimo-update");
  const std::string listed = testing::WaitForText(window, "Button: Voir le compte rendu\n", 10s);
  // Newest first: the refusal with its reason, then the update from 33 to 34.
  const std::size_t refusal = listed.find("\tmise à jour\trefus\t34 → 34\tImpossible de trouver "
                                          "le fichier " + sample.ReleasePath() + " La base");
  const std::size_t update =
      listed.find("\tmise à jour\tréussite\t— → 34\t\t" + sample.CataloguePath() + "\n");
  EXPECT_NE(refusal, std::string::npos) << listed;
  EXPECT_NE(update, std::string::npos) << listed;
  EXPECT_LT(refusal, update) << listed;
  EXPECT_NE(listed.find("Wait: Choisissez une opération, puis « Voir le compte rendu ».\n"),
            std::string::npos)
      << listed;
  // The list's words were published once it was drawn.
  const char* shots = std::getenv("KALIMO_SCREENSHOT_DIR");
  Screenshot::Take(window, shots != nullptr ? std::string(shots) + "/history-window.png" : "");

  // The update's line is the third of the list (after the heading and the refusal).
  const PixelRect list = Place(kTaskListRect);
  testing::Click(window, list.x + 60, list.y + 4 + 2 * 16 + 8);
  ClickTaskButton(window, kTaskActRect);
  const std::string account = testing::WaitForText(window, "Button: Retour à la liste\n", 5s);
  EXPECT_NE(account.find("List: Mise à jour du "), std::string::npos) << account;
  EXPECT_NE(account.find("List: Issue : réussite\n"), std::string::npos) << account;
  EXPECT_NE(account.find("List: Données N° avant → après : — → 34\n"), std::string::npos)
      << account;
  EXPECT_NE(account.find("List:     Laboratoires\t4\t1\t"), std::string::npos) << account;
  // What changed by name, as the report keeps it.
  EXPECT_NE(account.find("List: Ce qui change\nList:     "), std::string::npos) << account;

  ClickTaskButton(window, kTaskActRect);
  EXPECT_NE(testing::WaitForText(window, "Button: Voir le compte rendu\n", 5s).find("\trefus\t"),
            std::string::npos);
  ClickTaskButton(window, kTaskCloseRect);
  EXPECT_EQ(child_->Wait(10s), 0);
}

}  // namespace
}  // namespace kalimo
