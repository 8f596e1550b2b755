// SIGTERM and SIGINT become close requests on a watcher thread, however often and however early
// they come, and whichever thread the kernel hands them to.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/clock.h"
#include "platform/window/instance_lock.h"

namespace {

std::atomic<int> g_closeRequests{0};

void CountClose() { ++g_closeRequests; }

// Sends three signals of each kind at once after installing the handling, each only when the one
// before has been counted, and exits with the number of close requests seen. The first comes
// before the watcher thread can have started. With `earlyThread`, a thread started before the
// installation lets the signals in, so the kernel hands them to it and its handler passes them on;
// otherwise every thread blocks them and the watcher takes them itself.
[[noreturn]] void SignalSixTimes(bool earlyThread) {
  if (earlyThread) {
    std::thread([] {
      for (;;) pause();
    }).detach();
  }
  t4::platform::InstallCloseSignalHandler(&CountClose);
  int expected = 0;
  for (int sig : {SIGTERM, SIGINT, SIGTERM, SIGINT, SIGTERM, SIGINT}) {
    kill(getpid(), sig);
    ++expected;
    for (int i = 0; i < 2000 && g_closeRequests.load() < expected; ++i) t4::platform::SleepReal(1);
  }
  std::_Exit(g_closeRequests.load());
}

TEST(CloseSignalDeathTest, EverySignalCountsFromTheFirstWhicheverThreadTakesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool earlyThread : {false, true}) {
    SCOPED_TRACE(earlyThread ? "a thread started before lets them in" : "every thread blocks them");
    EXPECT_EXIT(SignalSixTimes(earlyThread), ::testing::ExitedWithCode(6), "");
  }
}

}  // namespace
