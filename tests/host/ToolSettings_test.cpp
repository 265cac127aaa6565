/*
 * Writes small kalimo-update.ini files and checks the ToolSettings that ReadToolSettings makes of
 * them. Each setting is read from the [Settings] section and falls back to its own default when it
 * is absent or empty, so a missing file gives a complete set of defaults. A backup count that
 * cannot be used is also handed back as text, from which BackupCopiesNotUnderstoodText builds its
 * message.
 */
#include "host/ToolSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"

namespace kalimo {
namespace {

using testing::TempDir;
using testing::WriteTextFile;

// An empty title counts as none and gives the default, while a missing password stays empty. The
// password is taken whole after the first equals sign, so "s3cr=t" keeps its own.
TEST(ReadToolSettingsTest, ReadsBothSettingsOrTheDefaults) {
  const struct {
    const char* what;
    std::optional<std::string> content;  // nothing: no settings file
    std::string password;
    std::string title;
  } cases[] = {
      {"no file", std::nullopt, "", kDefaultApplicationTitle},
      {"both", "[Settings]\nDatabasePassword=s3cr=t\nApplicationTitle=Mise à jour\n", "s3cr=t",
       "Mise à jour"},
      {"names ignore case", "[settings]\ndatabasepassword=pw\nAPPLICATIONTITLE=T\n", "pw", "T"},
      {"password only", "[Settings]\nDatabasePassword=pw\n", "pw", kDefaultApplicationTitle},
      {"empty title", "[Settings]\nApplicationTitle=\n", "", kDefaultApplicationTitle},
      {"quoted password keeps its blanks", "[Settings]\nDatabasePassword=\" pw \"\n", " pw ",
       kDefaultApplicationTitle},
      {"Windows-1252 title", "[Settings]\nApplicationTitle=Mise \xE0 jour\n", "", "Mise à jour"},
      {"other section", "[Files]\nDatabasePassword=pw\n", "", kDefaultApplicationTitle},
  };
  for (const auto& c : cases) {
    // A new folder for each row, so that the rows without a file really find none.
    TempDir dir;
    if (c.content) WriteTextFile(dir.path() / "kalimo-update.ini", *c.content);
    const ToolSettings settings = ReadToolSettings((dir.path() / "kalimo-update.ini").string());
    // Compared inside EXPECT_TRUE, so a failure prints the expression and the label but not the
    // password values, as EXPECT_EQ would.
    EXPECT_TRUE(settings.database_password == c.password) << c.what;
    EXPECT_EQ(settings.application_title, c.title) << c.what;
  }
}

// The backup stays on unless the value is 0: an empty value, a missing file or a 0 in another
// section does not turn it off.
TEST(ReadToolSettingsTest, OnlyBackupZeroTurnsTheBackupOff) {
  const struct {
    std::optional<std::string> content;
    bool backup;
  } cases[] = {
      {std::nullopt, true},
      {"[Settings]\nBackup=0\n", false},
      {"[Settings]\nbackup = 0\n", false},
      {"[Settings]\nBackup=1\n", true},
      {"[Settings]\nBackup=\n", true},
      {"[Files]\nBackup=0\n", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.content) WriteTextFile(dir.path() / "kalimo-update.ini", *c.content);
    EXPECT_EQ(ReadToolSettings((dir.path() / "kalimo-update.ini").string()).backup, c.backup) << c.content.value_or("none");
  }
}

// An absent or empty value gives 3 copies and no remark. Anything else outside 1 to 99 also gives
// 3, with the rejected text kept as it was written. "10 # dix" is rejected as a whole, since
// nothing after the number is treated as a comment.
TEST(ReadToolSettingsTest, BackupCopiesTakesAWholeNumberFromOneToNinetyNineAndNamesAnyOther) {
  const struct {
    std::optional<std::string> content;
    int copies;
    std::optional<std::string> not_understood;
  } cases[] = {
      {std::nullopt, 3, std::nullopt},
      {"[Settings]\nBackupCopies=5\n", 5, std::nullopt},
      {"[Settings]\nbackupcopies = 1 \n", 1, std::nullopt},
      {"[Settings]\nBackupCopies=99\n", 99, std::nullopt},
      {"[Settings]\nBackupCopies=\n", 3, std::nullopt},
      {"[Files]\nBackupCopies=7\n", 3, std::nullopt},
      {"[Settings]\nBackupCopies=0\n", 3, "0"},
      {"[Settings]\nBackupCopies=100\n", 3, "100"},
      {"[Settings]\nBackupCopies=-2\n", 3, "-2"},
      {"[Settings]\nBackupCopies=2.5\n", 3, "2.5"},
      {"[Settings]\nBackupCopies=dix\n", 3, "dix"},
      {"[Settings]\nBackupCopies=10 # dix\n", 3, "10 # dix"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.content) WriteTextFile(dir.path() / "kalimo-update.ini", *c.content);
    const ToolSettings settings = ReadToolSettings((dir.path() / "kalimo-update.ini").string());
    EXPECT_EQ(settings.backup_copies, c.copies) << c.content.value_or("none");
    EXPECT_EQ(settings.backup_copies_not_understood, c.not_understood) << c.content.value_or("none");
  }
  EXPECT_NE(BackupCopiesNotUnderstoodText("dix").find("« dix » de BackupCopies (kalimo-update.ini)"),
            std::string::npos);
}

}  // namespace
}  // namespace kalimo
