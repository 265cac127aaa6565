// The window itself under Xvfb, without an update behind it: what it paints,
// where its controls are, how its labels repaint, its window manager hints,
// and its message boxes answered with real key presses.
// gtest before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "app/fltk/MainWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <set>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "XSession.h"
#include "app/WindowLayout.h"
#include "app/fltk/FltkUi.h"
#include "app/fltk/WindowManager.h"
#include "ui/Ui.h"

namespace kalimo {
namespace {

using testing::Rgb;
using testing::Screenshot;
using namespace std::chrono_literals;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kButtonFace{255, 192, 128};
constexpr Rgb kStatusText{255, 255, 192};

// The red levels of the 26 bands, top to bottom.
const std::vector<int> kBandReds = {120, 115, 111, 106, 101, 96, 92, 87, 82, 78, 73, 68, 64,
                                    59,  54,  49,  45,  40,  35, 31, 26, 21, 16, 12, 7,  2};

void Settle() {
  Fl::flush();
  XSync(fl_display, False);
  while (Fl::check() != 0 && Fl::damage() != 0) {
  }
  Fl::flush();
  XSync(fl_display, False);
}

std::vector<std::string> AtomNames(const Fl_Window& window, const char* property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  XGetWindowProperty(fl_display, fl_xid(&window), XInternAtom(fl_display, property, False), 0,
                     32, False, XA_ATOM, &type, &format, &count, &remaining, &data);
  if (data == nullptr) return names;
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    char* name = XGetAtomName(fl_display, atoms[i]);
    names.emplace_back(name);
    XFree(name);
  }
  XFree(data);
  return names;
}

// The window's _NET_WM_ICON: width, height, then one ARGB value per pixel.
std::vector<unsigned long> IconProperty(const Fl_Window& window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(fl_display, fl_xid(&window), XInternAtom(fl_display, "_NET_WM_ICON", False),
                     0, 1L << 20, False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
  if (data == nullptr) return {};
  // Xlib hands 32-bit items over as longs; keep their 32 bits.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  std::vector<unsigned long> icon;
  for (unsigned long i = 0; i < count; ++i) icon.push_back(values[i] & 0xFFFFFFFFul);
  XFree(data);
  return icon;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::XToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    testing::SharedXDisplay();
    fl_open_display();
    window_ = std::make_unique<MainWindow>(15, 15);
    window_->CenterOnScreen();
    window_->show();
    SetDialogFrame(*window_);
    window_->bouton_ok().take_focus();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!window_->drawn() && std::chrono::steady_clock::now() < deadline) Fl::wait(0.05);
    Settle();
    id_ = std::to_string(fl_xid(window_.get()));
  }
  void TearDown() override {
    if (window_) window_->hide();
    window_.reset();
    if (fl_display != nullptr) Settle();
  }

  Screenshot Shot() {
    Settle();
    return Screenshot::Take(id_);
  }

  std::unique_ptr<MainWindow> window_;
  std::string id_;
};

TEST_F(MainWindowTest, OpensCentredWithTheClientAreaOfTheFormAndItsCaption) {
  EXPECT_EQ(window_->w(), 627);
  EXPECT_EQ(window_->h(), 338);
  // (1280 - 627) / 2 = 326.5, a half that goes to 326; (1024 - 338) / 2 = 343.
  EXPECT_EQ(window_->x(), 326);
  EXPECT_EQ(window_->y(), 343);
  EXPECT_EQ(testing::WindowName(id_), "Mise à jour des données de KALIMOWARE");
}

TEST_F(MainWindowTest, AsksForADialogFrameOutOfTheTaskBar) {
  EXPECT_EQ(AtomNames(*window_, "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
  EXPECT_TRUE(Contains(AtomNames(*window_, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(fl_display, fl_xid(window_.get()), &hints, &supplied));
  EXPECT_EQ((std::vector<int>{hints.min_width, hints.min_height, hints.max_width, hints.max_height}),
            (std::vector<int>{627, 338, 627, 338}));
}

TEST_F(MainWindowTest, HasAnIconOfItsOwnIn16Colours) {
  const std::vector<unsigned long> icon = IconProperty(*window_);
  ASSERT_EQ(icon.size(), 2u + 32 * 32);
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  std::set<unsigned long> colours(icon.begin() + 2, icon.end());
  EXPECT_LE(colours.size(), 16u);
  EXPECT_TRUE(colours.count(0xFFFFFFFFul)) << "the white letter";
  EXPECT_TRUE(colours.count(0xFF780000ul)) << "the red of the gradient's top";
}

TEST_F(MainWindowTest, PaintsTwentySixBandsOfRed) {
  const Screenshot shot = Shot();
  ASSERT_EQ(shot.width(), 627);
  ASSERT_EQ(shot.height(), 338);
  const DrawingScale scale(15, 15);
  for (std::size_t k = 0; k < kBandReds.size(); ++k) {
    const int row = RoundHalfEven(scale.YToPixels(2.0 * static_cast<double>(k)));
    for (int x : {3, 620}) {
      EXPECT_EQ(shot.At(x, row), (Rgb{kBandReds[k], 0, 0})) << "band " << k << " row " << row;
    }
  }
}

TEST_F(MainWindowTest, ButtonsShowTheirFaceColourAtTheirPlaces) {
  const Screenshot shot = Shot();
  for (const TwipsRect& twips : {kBoutonOKRect, kBoutonAnnulerRect}) {
    const PixelRect r = ToPixels(twips, 15, 15);
    for (auto [x, y] : {std::pair{r.x + 6, r.y + 6}, std::pair{r.x + 6, r.y + r.h - 7},
                        std::pair{r.x + r.w - 7, r.y + r.h / 2}}) {
      EXPECT_EQ(shot.At(x, y), kButtonFace) << x << "," << y;
    }
    // Its text: dark pixels in the middle of the face.
    EXPECT_GT(shot.Count(r.x + 10, r.y + 10, r.w - 20, r.h - 20, kBlack), 30);
  }
  // The background shows just outside the buttons.
  const PixelRect ok = ToPixels(kBoutonOKRect, 15, 15);
  EXPECT_EQ(shot.At(ok.x - 2, ok.y + 20).g, 0);
}

TEST_F(MainWindowTest, TitleInWhiteOverItsBlackShadowOneUnitHigher) {
  const Screenshot shot = Shot();
  auto first_row_with = [&](const Rgb& colour) {
    for (int y = 0; y < 140; ++y) {
      if (shot.Count(0, y, 627, 1, colour) > 0) return y;
    }
    return -1;
  };
  const int black = first_row_with(kBlack);
  const int white = first_row_with(kWhite);
  ASSERT_GE(black, 40);  // the black pass starts 6 units (40 pixels) down
  // One unit is 100 twips, 6.67 pixels.
  EXPECT_GE(white - black, 6);
  EXPECT_LE(white - black, 7);
  EXPECT_GT(shot.Count(0, 40, 627, 100, kWhite), 2000);
  EXPECT_GT(shot.Count(0, 40, 627, 100, kBlack), 500);
  // The two instruction lines under the title, white without a background.
  EXPECT_GT(shot.Count(0, 140, 627, 40, kWhite), 1000);
  EXPECT_EQ(shot.Count(0, 140, 627, 40, kBlack), 0);
}

TEST_F(MainWindowTest, LabelsShowAtOnceAndLeaveNothingBehind) {
  const Screenshot rest = Shot();
  const PixelRect wait = ToPixels(kLabelWaitRect, 15, 15);
  const PixelRect status1 = ToPixels(kLabelStatus1Rect, 15, 15);
  const PixelRect status2 = ToPixels(kLabelStatus2Rect, 15, 15);
  EXPECT_EQ(rest.Count(wait.x, wait.y, wait.w, wait.h, kWhite), 0);

  FltkUi ui(*window_, "Titre");
  ui.SetLabel(Label::kWait, "Veuillez patienter\r\nInstallation en cours");
  ui.RepaintLabel(Label::kWait);
  ui.SetLabel(Label::kStatus1, "Mise à jour des labos");
  ui.RepaintLabel(Label::kStatus1);
  ui.ShowRowCounter(3, 57);
  // No event loop ran: the repaints alone put the texts on the screen.
  XSync(fl_display, False);
  const Screenshot busy = Screenshot::Take(id_);
  EXPECT_GT(busy.Count(wait.x, wait.y, wait.w, wait.h / 2, kWhite), 150);
  EXPECT_GT(busy.Count(wait.x, wait.y + wait.h / 2, wait.w, wait.h / 2, kWhite), 150);
  EXPECT_GT(busy.Count(status1.x, status1.y, status1.w, status1.h, kStatusText), 100);
  EXPECT_GT(busy.Count(status2.x, status2.y, status2.w, status2.h, kStatusText), 30);
  // Centred: as much text left of the middle as right of it, give or take.
  const int left = busy.Count(wait.x, wait.y, wait.w / 2, wait.h, kWhite);
  const int right = busy.Count(wait.x + wait.w / 2, wait.y, wait.w / 2, wait.h, kWhite);
  EXPECT_NEAR(left, right, (left + right) / 5);

  ui.SetLabel(Label::kWait, "");
  ui.RepaintLabel(Label::kWait);
  ui.SetLabel(Label::kStatus2, "");
  ui.RepaintLabel(Label::kStatus2);
  XSync(fl_display, False);
  const Screenshot cleared = Screenshot::Take(id_);
  EXPECT_TRUE(cleared.SameArea(rest, wait.x, wait.y, wait.w, wait.h));
  EXPECT_TRUE(cleared.SameArea(rest, status2.x, status2.y, status2.w, status2.h));
}

TEST_F(MainWindowTest, ARunsLastCounterShowsBeforeTheNextCaption) {
  const PixelRect status2 = ToPixels(kLabelStatus2Rect, 15, 15);
  // What the counter looks like painted alone.
  const auto painted_alone = [&](std::int32_t row, std::int32_t total) {
    FltkUi ui(*window_, "Titre");
    ui.ShowRowCounter(row, total);
    XSync(fl_display, False);
    return Screenshot::Take(id_);
  };
  const Screenshot first = painted_alone(1, 5000);
  const Screenshot last = painted_alone(4999, 5000);
  ASSERT_FALSE(first.SameArea(last, status2.x, status2.y, status2.w, status2.h));

  // A busy step: far more counters than frames, then the next caption, with
  // or without the window repainted and its events processed at every row.
  for (const bool with_window : {true, false}) {
    SCOPED_TRACE(with_window);
    painted_alone(1, 5000);
    FltkUi ui(*window_, "Titre");
    for (int row = 1; row < 5000; ++row) {
      ui.ShowRowCounter(row, 5000);
      if (with_window) {
        ui.RepaintWindow();
        ui.ProcessPendingEvents();
      }
    }
    ui.SetLabel(Label::kStatus1, "Mise à jour des remèdes");
    XSync(fl_display, False);
    const Screenshot shown = Screenshot::Take(id_);
    EXPECT_TRUE(shown.SameArea(last, status2.x, status2.y, status2.w, status2.h));
  }
}

TEST_F(MainWindowTest, KeepsItsPaintingWhenCovered) {
  FltkUi ui(*window_, "Titre");
  ui.SetLabel(Label::kStatus1, "Mise à jour des symptômes");
  ui.RepaintLabel(Label::kStatus1);
  const Screenshot before = Shot();
  {
    Fl_Window cover(window_->x(), window_->y(), 627, 338);
    auto* box = new Fl_Box(0, 0, 627, 338);
    box->box(FL_FLAT_BOX);
    box->color(FL_WHITE);
    cover.end();
    cover.show();
    // Until the server shows the cover over the window.
    const auto covered = std::chrono::steady_clock::now() + 5s;
    while (Shot().SameArea(before, 0, 0, 627, 338) && std::chrono::steady_clock::now() < covered) {
      std::this_thread::sleep_for(20ms);
    }
    cover.hide();
  }
  // Until the window has painted itself again, or the deadline.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  Screenshot after = Shot();
  while (!after.SameArea(before, 0, 0, 627, 338) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    after = Shot();
  }
  EXPECT_TRUE(after.SameArea(before, 0, 0, 627, 338));
}

TEST_F(MainWindowTest, ButtonsAndCloseBoxReachTheirHooks) {
  std::vector<std::string> calls;
  window_->on_bouton_ok = [&] { calls.push_back("ok"); };
  window_->on_bouton_annuler = [&] { calls.push_back("annuler"); };
  window_->on_close = [&] { calls.push_back("close"); };
  auto pump_until = [&](std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (calls.size() < n && std::chrono::steady_clock::now() < deadline) Fl::wait(0.05);
  };
  const PixelRect ok = ToPixels(kBoutonOKRect, 15, 15);
  const PixelRect annuler = ToPixels(kBoutonAnnulerRect, 15, 15);
  testing::Click(id_, ok.x + ok.w / 2, ok.y + ok.h / 2);
  pump_until(1);
  testing::Click(id_, annuler.x + annuler.w / 2, annuler.y + annuler.h / 2);
  pump_until(2);
  // A click between the buttons reaches neither.
  testing::Click(id_, (ok.x + ok.w + annuler.x) / 2, ok.y + ok.h / 2);
  testing::SendCloseRequest(id_);
  pump_until(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"ok", "annuler", "close"}));
  // The close box only calls the hook: the window stays until unloaded.
  EXPECT_TRUE(window_->shown());
}

TEST_F(MainWindowTest, TopmostAndNotTopmost) {
  FltkUi ui(*window_, "Titre");
  ui.SetWindowPos(ZOrder::kTopmost, 326, 343, 627, 338);
  Settle();
  EXPECT_TRUE(IsAbove(*window_));
  ui.SetWindowPos(ZOrder::kNotTopmost, 326, 343, 627, 338);
  Settle();
  EXPECT_FALSE(IsAbove(*window_));
  // Without a window manager the outer window is the client area.
  const WindowTwips geometry = ui.WindowGeometry();
  EXPECT_EQ((std::vector<double>{geometry.left, geometry.top, geometry.width, geometry.height}),
            (std::vector<double>{326 * 15, 343 * 15, 9405, 5070}));
  EXPECT_EQ(ui.TwipsPerPixelX(), 15);
  EXPECT_EQ(ui.TwipsPerPixelY(), 15);
}

TEST_F(MainWindowTest, UnloadClosesTheWindow) {
  FltkUi ui(*window_, "Titre");
  ui.Unload();
  EXPECT_TRUE(ui.Unloaded());
  EXPECT_FALSE(window_->shown());
  EXPECT_TRUE(testing::WaitUntilGone(id_, 2s));
}

// What a person saw of a message box: its name, whether it had the keyboard
// focus, and its picture; answered with Return.
struct SeenBox {
  std::string name;
  bool had_focus = false;
  std::optional<Screenshot> shot;
};

SeenBox AnswerNextBox(const std::string& owner) {
  SeenBox seen;
  std::optional<std::string> box;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!box && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& window : testing::VisibleWindows(".")) {
      if (window != owner) box = window;
    }
    if (!box) std::this_thread::sleep_for(50ms);
  }
  if (!box) return seen;
  // The box takes the focus once it is on the screen.
  while (testing::FocusedWindow() != *box && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  seen.had_focus = testing::FocusedWindow() == *box;
  seen.name = testing::WindowName(*box);
  seen.shot = Screenshot::Take(*box);
  testing::PressKey("Return");
  return seen;
}

// Each message box: its title (the tool's own when none is given), the focus,
// and the icon's colour present or absent; the text on two lines makes the box
// taller than one.
TEST_F(MainWindowTest, MessageBoxesShowTheirTitleAndIcon) {
  constexpr Rgb kWarningYellow{255, 204, 0};
  constexpr Rgb kStopRed{204, 0, 0};
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> title;
    MessageIcon icon;
    std::string seen_title;
    std::optional<bool> yellow, red;  // the icon's colour present, absent, or not looked at
  } cases[] = {
      {"the tool's title, warning", "KALIMOWARE est actuellement en cours d'exécution.\r\nVous devez fermer",
       std::nullopt, MessageIcon::kWarning, "KalimoWare, mise à jour des données", true, std::nullopt},
      {"its own title, stop",
       "Cette mise à jour n'est compatible qu'avec les versions 3 ou supérieures\n"
       "La version de votre Kalimoware est :  2. 5",
       std::string("Kalimoware, mise à jour impossible"), MessageIcon::kStop,
       "Kalimoware, mise à jour impossible", false, true},
      {"no icon", "Installation terminée", std::string("KalimoWare, mise à jour"),
       MessageIcon::kNone, "KalimoWare, mise à jour", false, false},
  };
  FltkUi ui(*window_, "KalimoWare, mise à jour des données");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SeenBox seen;
    std::thread person([&] { seen = AnswerNextBox(id_); });
    ui.ShowMessage(c.text, c.title, c.icon);
    person.join();
    EXPECT_EQ(seen.name, c.seen_title);
    EXPECT_TRUE(seen.had_focus);
    ASSERT_TRUE(seen.shot);
    const int w = seen.shot->width(), h = seen.shot->height();
    for (const auto& [colour, present] : {std::pair{kWarningYellow, c.yellow}, std::pair{kStopRed, c.red}}) {
      if (!present) continue;
      const int pixels = seen.shot->Count(0, 0, w, h, colour);
      if (*present) {
        EXPECT_GT(pixels, 100);
      } else {
        EXPECT_EQ(pixels, 0);
      }
    }
    if (c.text.find('\n') != std::string::npos) {
      EXPECT_GT(h, 90);
    }
  }
}

TEST_F(MainWindowTest, ANewStepsCaptionNeverStandsOverThePreviousStepsCounter) {
  FltkUi ui(*window_, "Titre");
  ui.SetLabel(Label::kStatus1, "Mise à jour des remèdes");
  ui.ShowRowCounter(30009, 30009);
  ui.RepaintLabel(Label::kStatus2);
  EXPECT_EQ(window_->label(Label::kStatus2).text(), RowCounterText(30009, 30009));
  // The same caption again keeps the counter; a new one starts from nothing.
  ui.SetLabel(Label::kStatus1, "Mise à jour des remèdes");
  EXPECT_EQ(window_->label(Label::kStatus2).text(), RowCounterText(30009, 30009));
  ui.SetLabel(Label::kStatus1, "Mise à jour des liens entre remèdes et symptômes");
  EXPECT_EQ(window_->label(Label::kStatus2).text(), "");
  ui.ShowRowCounter(1, 40000);
  ui.RepaintLabel(Label::kStatus2);
  ui.ProcessPendingEvents();
  ui.SetLabel(Label::kStatus1, "");
  EXPECT_EQ(window_->label(Label::kStatus2).text(), "");
}

}  // namespace
}  // namespace kalimo
