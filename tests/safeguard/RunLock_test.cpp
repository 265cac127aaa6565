// One run at a time: the lock is refused at once while another process (or
// another open of the file) holds it, and is free again once that ends.
#include "safeguard/RunLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileFacts.h"
#include "TempDir.h"

namespace kalimo {
namespace {

using testing::FactsOf;
using testing::TempDir;
using testing::WriteBytes;

TEST(RunLockTest, SecondLockOnTheSameFileIsBusyUntilTheFirstEnds) {
  TempDir dir;
  const std::string path = dir.File("Kalimo.mdb");
  WriteBytes(path, "catalogue");
  const auto before = FactsOf(path);
  {
    RunLock first(path);
    EXPECT_TRUE(first.Held());
    RunLock second(path);
    EXPECT_TRUE(second.Busy());
    EXPECT_FALSE(second.Held());
  }
  RunLock again(path);
  EXPECT_TRUE(again.Held());
  EXPECT_TRUE(FactsOf(path) == before);
}

TEST(RunLockTest, LockHeldByAnotherProcessIsRefusedAtOnce) {
  TempDir dir;
  const std::string path = dir.File("Kalimo.mdb");
  WriteBytes(path, "catalogue");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RunLock held(path);
    const char state = held.Held() ? 'y' : 'n';
    if (write(ready[1], &state, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  close(ready[0]);
  EXPECT_EQ(state, 'y');

  EXPECT_TRUE(RunLock(path).Busy());

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(RunLock(path).Held());
}

TEST(RunLockTest, MissingFileIsNeitherHeldNorBusy) {
  TempDir dir;
  RunLock lock(dir.File("absent.mdb"));
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(lock.Busy());
}

}  // namespace
}  // namespace kalimo
