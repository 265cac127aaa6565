/*
 * Checks the order in which a program's data and settings files are looked up: the folder of the
 * executable first, a shared place second. A fixture builds temporary folders that stand for both
 * places, and each test adds files one at a time and compares the path returned after each step.
 */
#include "app/ProgramFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"

namespace kalimo {
namespace {

using testing::TempDir;
using testing::WriteTextFile;

class ProgramFilesTest : public ::testing::Test {
 protected:
  ProgramFilesTest() {
    folders_.executable_directory = dir_.File("bin");
    folders_.shared_release_directory = dir_.File("share");
    folders_.shared_settings_file = dir_.File("etc/kalimo-update.ini");
    // The folders start empty, so at the start of a test neither candidate file exists.
    for (const char* folder : {"bin", "share", "etc"}) std::filesystem::create_directory(dir_.File(folder));
  }
  TempDir dir_;
  ProgramFolders folders_;
};

TEST_F(ProgramFilesTest, ReleaseDatabaseBesideTheProgramThenShared) {
  const std::string beside = dir_.File("bin/KalimoUD.mdb");
  const std::string shared = dir_.File("share/KalimoUD.mdb");
  // Neither: the message will name the place beside the program.
  EXPECT_EQ(FindReleaseDatabase(std::nullopt, folders_), beside);
  WriteTextFile(shared, "");
  EXPECT_EQ(FindReleaseDatabase(std::nullopt, folders_), shared);
  WriteTextFile(beside, "");
  EXPECT_EQ(FindReleaseDatabase(std::nullopt, folders_), beside);
  // A path given outright wins over both existing files and comes back unchanged, though nothing
  // exists there.
  EXPECT_EQ(FindReleaseDatabase(dir_.File("elsewhere.mdb"), folders_), dir_.File("elsewhere.mdb"));
}

TEST_F(ProgramFilesTest, AFolderNamedLikeTheReleaseDoesNotCount) {
  // A test for mere existence would accept this folder and never reach the shared file.
  std::filesystem::create_directory(dir_.File("bin/KalimoUD.mdb"));
  WriteTextFile(dir_.File("share/KalimoUD.mdb"), "");
  EXPECT_EQ(FindReleaseDatabase(std::nullopt, folders_), dir_.File("share/KalimoUD.mdb"));
}

TEST_F(ProgramFilesTest, SettingsBesideTheProgramElseShared) {
  EXPECT_EQ(FindSettingsFile(folders_), dir_.File("etc/kalimo-update.ini"));
  WriteTextFile(dir_.File("bin/kalimo-update.ini"), "[Settings]\n");
  EXPECT_EQ(FindSettingsFile(folders_), dir_.File("bin/kalimo-update.ini"));
}

}  // namespace
}  // namespace kalimo
