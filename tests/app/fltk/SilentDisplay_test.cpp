// A display that takes the connection and never answers: the program gives
// it a few seconds, then uses the console as when there is no display.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "SampleInstallationFixture.h"
#include "app/fltk/WindowFrontEnd.h"

namespace kalimo {
namespace {

using namespace std::chrono_literals;

// A listening socket where the X server of display :N would be (the abstract
// name the X library tries first). Connections wait in its backlog, accepted
// by the system but never answered.
class SilentDisplay {
 public:
  SilentDisplay() : number_(4000 + getpid() % 1000) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number_);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd_, 16) != 0) {
      ADD_FAILURE() << "cannot listen on the abstract socket " << name;
    }
  }
  ~SilentDisplay() {
    if (fd_ >= 0) close(fd_);
  }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;

  std::string Name() const { return ":" + std::to_string(number_); }

 private:
  int number_;
  int fd_ = -1;
};

TEST(SilentDisplayTest, DisplayAvailableGivesUpAfterItsTimeout) {
  SilentDisplay display;
  const char* former = std::getenv("DISPLAY");
  const std::string kept = former != nullptr ? former : "";
  setenv("DISPLAY", display.Name().c_str(), 1);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(DisplayAvailable(300ms));
  // Returned at all: without the timeout it waits for ever.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  setenv("DISPLAY", "", 1);
  EXPECT_FALSE(DisplayAvailable(300ms));
  if (former != nullptr) {
    setenv("DISPLAY", kept.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

TEST(SilentDisplayTest, TheProgramFallsBackToTheConsole) {
  SilentDisplay display;
  testing::SampleInstallation sample({.scale = 0});
  const std::string program = sample.ToolDirectory() + "/kalimo-update";
  std::filesystem::copy_file(KALIMO_UPDATE_BINARY, program);
  const testing::ProcessResult result =
      testing::RunProcess(program, {"--ini", sample.IniPath()},
                          {{"DISPLAY", display.Name()},
                           {"HOME", (sample.Root() / "home").string()},
                           {"PATH", "/usr/bin:/bin"}});
  // The console asked its question; the end of input cancelled.
  EXPECT_EQ(result.status, 3) << result.out << result.err;
  EXPECT_TRUE(result.out.starts_with("Mise à jour des données de KALIMOWARE\n")) << result.out;
  EXPECT_NE(result.out.find("Mise à jour annulée."), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "kalimo-update : l'écran " + display.Name() +
                            " ne répond pas depuis 5 secondes ; la console est utilisée.\n");
}

}  // namespace
}  // namespace kalimo
