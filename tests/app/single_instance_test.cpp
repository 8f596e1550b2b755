// Single instance at start-up: a lock that cannot be made stops the start with a reason, a
// running copy that does not close when asked is not joined by a second one, and a lock file that
// does not take the process id is reported.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/window/instance_lock.h"
#include "program_runner.h"
#include "support/patience.h"

using t4::test::ProgramRun;

namespace {

class SingleInstance : public ProgramRun {};

TEST_F(SingleInstance, LockThatCannotBeMadeStopsTheStart) {
  std::ofstream(project.Path() / "in-the-way") << "x";
  EXPECT_EQ(Run("--headless --frames 5", "env TARNWICK4_LOCK_DIR='" + (project.Path() / "in-the-way").string() + "/x'"),
            1);
  EXPECT_NE(Stderr().find("cannot create the single-instance lock"), std::string::npos) << Stderr();
  EXPECT_NE(Log().find("cannot create the single-instance lock"), std::string::npos) << Log();
}

TEST_F(SingleInstance, TakeoverOfACopyThatDoesNotCloseGivesUp) {
  // The "running copy": this test holds the lock and names a process that ignores the request.
  // It says through a pipe once it ignores the request, so a busy machine cannot let the request
  // in first; it lives for 30 s (stretched at a lower priority) unless the test ends it before.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t stubborn = fork();
  ASSERT_GE(stubborn, 0);
  if (stubborn == 0) {
    signal(SIGTERM, SIG_IGN);
    close(ready[0]);
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    for (int i = 0; i < 300 * t4::test::Patience(); ++i) usleep(100000);
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  t4::platform::InstanceLock held("ゲーム", project.Path().string());
  ASSERT_TRUE(held.TryAcquire());
  { std::ofstream(held.Path(), std::ios::trunc) << stubborn << "\n"; }
  EXPECT_EQ(Run("--headless --frames 5", "env TARNWICK4_ANSWERS=yes"), 1);
  EXPECT_NE(Stderr().find("did not close"), std::string::npos) << Stderr();
  EXPECT_EQ(kill(stubborn, 0), 0) << "the running copy was left alone";
  kill(stubborn, SIGKILL);
  waitpid(stubborn, nullptr, 0);
}

TEST_F(SingleInstance, AProcessIdTheLockFileDoesNotTakeIsReported) {
  const std::string line = "cannot write the process id into the single-instance lock";
  {
    // A pipe is a lock but cannot be truncated: the copy runs, and says that it cannot be asked.
    t4::platform::InstanceLock piped("ゲーム", project.Path().string());
    ASSERT_EQ(mkfifo(piped.Path().c_str(), 0600), 0);
    EXPECT_EQ(Run("--headless --frames 5"), 0) << Stderr();
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
    std::filesystem::remove(piped.Path());
  }
  // A running copy without its id: this copy starts beside it without the lock, so it has no id
  // to publish and nothing to report.
  t4::platform::InstanceLock held("ゲーム", project.Path().string());
  ASSERT_TRUE(held.TryAcquire());
  EXPECT_EQ(Run("--headless --frames 5", "env TARNWICK4_ANSWERS=yes"), 0) << Stderr();
  EXPECT_EQ(Log().find(line), std::string::npos) << Log();
}

}  // namespace
