// SIGTERM and SIGINT become close requests on a watcher thread, however often and however early
// they come, and whichever thread the kernel hands them to; a close that does not end the process
// in its time is cut short by the first signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/window/instance_lock.h"

namespace {

std::atomic<int> g_closeRequests{0};

void CountClose() { ++g_closeRequests; }

// Waits until `expected` close requests have been seen; a request seen twice ends the process at
// once with 100 and the count.
void AwaitRequests(int expected) {
  for (int i = 0; i < 2000 && g_closeRequests.load() < expected; ++i) t4::platform::SleepReal(1);
  if (g_closeRequests.load() > expected) std::_Exit(100 + g_closeRequests.load());
}

struct SignalCase {
  const char* name;
  // A thread started before the installation lets the signals in, so the kernel hands them to it
  // and its handler passes them on; otherwise every thread blocks them and the watcher reads them.
  bool earlyThread;
  // A SIGTERM and a SIGINT are already waiting when the handling is installed: both reach the
  // watcher at its first wake, and each must count.
  bool alreadyWaiting;
  int requests;
};

// Installs the handling, sends three signals of each kind in turn, each once the one before has
// been counted, and exits with the number of close requests seen.
[[noreturn]] void SignalInTurn(const SignalCase& c) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  if (c.earlyThread) {
    std::thread([] {
      for (;;) pause();
    }).detach();
  }
  if (c.alreadyWaiting) {
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    kill(getpid(), SIGTERM);
    kill(getpid(), SIGINT);
  }
  // Time enough for every request: the signals, not their end, are counted here.
  t4::platform::InstallCloseSignalHandler(&CountClose, 600000);
  int expected = c.alreadyWaiting ? 2 : 0;
  AwaitRequests(expected);
  for (int sig : {SIGTERM, SIGINT, SIGTERM, SIGINT, SIGTERM, SIGINT}) {
    kill(getpid(), sig);
    AwaitRequests(++expected);
  }
  std::_Exit(g_closeRequests.load());
}

TEST(CloseSignalDeathTest, EverySignalCountsOnceWhicheverThreadTakesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SignalCase cases[] = {
      {"every thread blocks them", false, false, 6},
      {"a thread started before lets them in", true, false, 6},
      {"two are waiting before the installation", false, true, 8},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(SignalInTurn(c), ::testing::ExitedWithCode(c.requests), "");
  }
}

// Stderr is a pipe filled to the brim that nobody reads, and the main thread writes a line to it:
// the close asked for by `first` is never served. `then` comes every tenth of a second after it,
// and must not put the end off. Whatever else ends the process says what it saw.
[[noreturn]] void SignalWhileStuckInAWrite(int first, int then) {
  t4::platform::InstallCloseSignalHandler(&CountClose, 500);
  int full[2];
  if (pipe(full) != 0) std::_Exit(3);
  fcntl(full[1], F_SETFL, O_NONBLOCK);
  const char block[4096] = {};
  while (write(full[1], block, sizeof(block)) > 0) {
  }
  while (write(full[1], block, 1) > 0) {
  }
  fcntl(full[1], F_SETFL, 0);
  dup2(full[1], 2);
  std::thread([first, then] {
    kill(getpid(), first);
    // Not ended within a minute: the close was waited for without end, or put off by every signal.
    for (int i = 0; i < 600; ++i) {
      t4::platform::SleepReal(100);
      if (then) kill(getpid(), then);
    }
    std::_Exit(g_closeRequests.load() > 0 ? 4 : 5);
  }).detach();
  std::fprintf(stderr, "a line nobody reads\n");
  std::_Exit(6);
}

TEST(CloseSignalDeathTest, ACloseStuckInAWriteIsEndedByTheFirstSignalInItsTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    int first;
    int then;
  } cases[] = {{SIGTERM, 0}, {SIGINT, 0}, {SIGTERM, SIGINT}, {SIGINT, SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.then));
    EXPECT_EXIT(SignalWhileStuckInAWrite(c.first, c.then), ::testing::KilledBySignal(c.first), "");
  }
}

// Once the game has closed, a signal ends the process by that signal, even while its main thread
// stands in a write that never ends (here, to a full pipe nobody reads).
[[noreturn]] void SignalAfterTheClose(int sig) {
  t4::platform::InstallCloseSignalHandler(&CountClose, 600000);
  t4::platform::EndOnCloseSignals();
  int full[2];
  if (pipe(full) != 0) std::_Exit(3);
  std::thread([sig] {
    kill(getpid(), sig);
    // Not ended within a minute: the signal was taken for a close request, or lost.
    t4::platform::SleepReal(60000);
    std::_Exit(g_closeRequests.load() > 0 ? 4 : 5);
  }).detach();
  const char block[4096] = {};
  for (;;) {
    if (write(full[1], block, sizeof(block)) < 0) std::_Exit(6);
  }
}

TEST(CloseSignalDeathTest, AfterTheCloseASignalEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(SignalAfterTheClose(sig), ::testing::KilledBySignal(sig), "");
  }
}

}  // namespace
