// A process that does nothing for a minute whatever its arguments: a
// stand-in for a program whose command line the tests choose freely. With
// KALIMO_IDLE_COMM set it names itself so, as Wine names its process after
// the Windows program it runs.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

int main() {
  if (const char* comm = std::getenv("KALIMO_IDLE_COMM")) prctl(PR_SET_NAME, comm, 0, 0, 0);
  sleep(60);
  return 0;
}
