// The desktop menu entry: valid for freedesktop's own validator
// (desktop-file-validate), and each of its actions starts the program with options that
// open that action's window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "app/CommandLine.h"

namespace kalimo {
namespace {

const std::string kEntry = std::string(KALIMO_SOURCE_DIR) + "/packaging/kalimo-update.desktop";
constexpr const char* kValidator = "/usr/bin/desktop-file-validate";

// The groups of the entry, each a map of its keys.
std::map<std::string, std::map<std::string, std::string>> ReadGroups(const std::string& path) {
  std::map<std::string, std::map<std::string, std::string>> groups;
  std::ifstream in(path);
  std::string group;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      group = line.substr(1, line.find(']') - 1);
      continue;
    }
    const std::size_t equals = line.find('=');
    groups[group][line.substr(0, equals)] = line.substr(equals + 1);
  }
  return groups;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

TEST(DesktopEntryTest, PassesTheValidator) {
  if (access(kValidator, X_OK) != 0) GTEST_SKIP() << "desktop-file-validate missing";
  const testing::ProcessResult result =
      testing::RunProcess(kValidator, {kEntry}, testing::CurrentEnvironment());
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // The validator also prints hints with status 0; the entry has none.
  EXPECT_EQ(result.out + result.err, "");
}

TEST(DesktopEntryTest, EachActionOpensItsOwnWindow) {
  const auto groups = ReadGroups(kEntry);
  ASSERT_TRUE(groups.contains("Desktop Entry"));
  EXPECT_EQ(groups.at("Desktop Entry").at("Exec"), "kalimo-update");
  const std::vector<std::string> actions = Split(groups.at("Desktop Entry").at("Actions"), ';');
  ASSERT_EQ(actions, (std::vector<std::string>{"restore", "trial"}));

  struct Expected {
    std::string action;
    std::string name;
    bool restore;
  };
  for (const Expected& expected :
       {Expected{"restore", "Remettre la copie d'avant la mise à jour", true},
        Expected{"trial", "Essai sans modifier la base", false}}) {
    SCOPED_TRACE(expected.action);
    const auto& group = groups.at("Desktop Action " + expected.action);
    EXPECT_EQ(group.at("Name"), expected.name);
    std::vector<std::string> words = Split(group.at("Exec"), ' ');
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), "kalimo-update");
    const CommandLine line = ParseCommandLine({words.begin() + 1, words.end()});
    EXPECT_TRUE(line.window);
    EXPECT_FALSE(line.console);
    EXPECT_EQ(line.restore, expected.restore);
    EXPECT_EQ(line.dry_run, !expected.restore);
  }
}

}  // namespace
}  // namespace kalimo
