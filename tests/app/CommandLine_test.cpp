#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalimo {
namespace {

// A parsed command line in one readable line.
std::string Describe(const std::optional<CommandLine>& line) {
  if (!line) return "usage error";
  std::string out = line->console ? "console" : "window";
  if (line->yes) out += " yes";
  if (line->ini_file) out += " ini=" + *line->ini_file;
  if (line->help) out += " help";
  return out;
}

TEST(CommandLineTest, ParsesTheOptionsAndRefusesAnythingElse) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "window"},
      {{"--console"}, "console"},
      {{"--yes"}, "console yes"},
      {{"--console", "--yes"}, "console yes"},
      {{"--ini", "/etc/Kalimo.ini"}, "window ini=/etc/Kalimo.ini"},
      {{"--console", "--ini=/a b/Kalimo.ini", "--yes"}, "console yes ini=/a b/Kalimo.ini"},
      {{"--help"}, "window help"},
      {{"--ini"}, "usage error"},
      {{"--ini", ""}, "usage error"},
      {{"--ini="}, "usage error"},
      {{"--ini", "a", "--ini", "b"}, "usage error"},
      {{"--yes", "--yes"}, "usage error"},
      {{"--verbose"}, "usage error"},
      {{"Kalimo.ini"}, "usage error"},
      {{"-y"}, "usage error"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.arguments) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    EXPECT_EQ(Describe(ParseCommandLine(c.arguments)), c.expected);
  }
}

}  // namespace
}  // namespace kalimo
