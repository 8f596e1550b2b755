// The tests' child processes (support/owned_child.h): how one ended comes back to the test, and one
// that does not end in time is ended and waited for, so that nothing of it is left after the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "support/owned_child.h"

namespace {

TEST(StatusInChild, GivesHowTheChildEndedAndLeavesNothingRunning) {
  struct Case {
    const char* what;
    std::function<int()> body;
    int seconds;
    int status;
  };
  const Case cases[] = {
      {"returns", [] { return 7; }, 60, 7},
      {"is killed", [] { return raise(SIGKILL); }, 60, -SIGKILL},
      {"never ends",
       []() -> int {
         for (;;) pause();
       },
       1, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int status = t4::test::StatusInChild(
        [&] {
          const pid_t self = getpid();
          if (write(ends[1], &self, sizeof(self)) != sizeof(self)) return 99;
          return c.body();
        },
        c.seconds);
    close(ends[1]);
    pid_t child = 0;
    const bool told = read(ends[0], &child, sizeof(child)) == sizeof(child);
    close(ends[0]);
    EXPECT_EQ(status, c.status);
    ASSERT_TRUE(told);
    // The child is gone, and waited for: not even its exit status is left.
    errno = 0;
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}

}  // namespace
