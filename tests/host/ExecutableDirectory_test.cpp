/*
 * Checks that ExecutableDirectory gives the folder holding the running test binary, without a
 * trailing slash, by finding kalimo_host_tests in it.
 */
#include "host/ExecutableDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalimo {
namespace {

TEST(ExecutableDirectoryTest, IsTheFolderOfThisTestProgram) {
  const std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_NE(directory.back(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(directory + "/kalimo_host_tests"));
}

}  // namespace
}  // namespace kalimo
