#include "host/ErrnoText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace kalimo {
namespace {

// The texts of EACCES, ENOENT, ENOSPC, EPIPE and ENAMETOOLONG are held by the
// program's tests (tests/app), through the messages that show them; here the
// causes no message of theirs reaches.
TEST(ErrnoTextTest, TellsTheCausesNoProgramTestReachesInFrench) {
  const struct {
    int number;
    const char* expected;
  } cases[] = {
      {EROFS, "le système de fichiers est en lecture seule"},
      {99999, "erreur système 99999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrnoText(c.number), c.expected) << c.number;
    EXPECT_EQ(ErrnoText(std::error_code(c.number, std::generic_category())), c.expected);
  }
}

// No cause the system can give comes out in the C library's English.
TEST(ErrnoTextTest, NeverGivesTheLibrarysEnglishText) {
  for (int number = 1; number < 134; ++number) {
    const std::string english = std::strerror(number);
    EXPECT_NE(ErrnoText(number), english) << number;
    EXPECT_EQ(ErrnoText(number).find(english), std::string::npos) << number;
  }
}

TEST(ErrnoTextTest, ReadsTheCodeOfAFilesystemError) {
  std::error_code code;
  EXPECT_EQ(std::filesystem::file_size("/nonexistent/kalimo/x", code), static_cast<std::uintmax_t>(-1));
  EXPECT_EQ(ErrnoText(code), "fichier ou dossier introuvable");
}

}  // namespace
}  // namespace kalimo
