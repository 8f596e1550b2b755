// The thread object: start hand-shake, wait, suspension and the bounded exit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/globals.h"
#include "core/safe_containers.h"
#include "core/sound_request.h"
#include "core/thread.h"
#include "core_fixture.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "support/patience.h"

namespace tp = t4::platform;
using t4::test::CoreFixture;

namespace {

// A typical thread body: a message loop that ignores the start message and ends on WM_QUIT.
unsigned MessageLoopBody(void* param) {
  auto* frames = static_cast<std::atomic<int>*>(param);
  for (;;) {
    MSG msg;
    while (tp::PeekMessage(&msg, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
    }
    ++*frames;
    tp::SleepReal(1);
  }
}

void StartWithHandShake(cThread& t, cThread::Proc proc, void* param) {
  ASSERT_EQ(t.Start(proc, param), 1);
  while (!tp::PostThreadMessage(t.m_dwThreadId, THREAD_START_MSG, 0, 0)) {
  }
}

}  // namespace

using ThreadObject = CoreFixture;

TEST_F(ThreadObject, ExitOnAnIdleObjectReturnsAtOnce) {
  cThread t;
  t.Exit();
  EXPECT_EQ(t.m_hThread, nullptr);
  EXPECT_EQ(t.Suspend(), 1);
  EXPECT_EQ(t.Resume(), 1);
}

TEST_F(ThreadObject, ExitEndsAMessageLoopThreadEvenWhenItWasSuspended) {
  std::atomic<int> frames{0};
  cThread t;
  StartWithHandShake(t, MessageLoopBody, &frames);
  EXPECT_EQ(t.Suspend(), 1);
  EXPECT_EQ(t.Suspend(), 1);
  int before = tp::AbandonedThreadCount();
  t.Exit();
  EXPECT_EQ(t.m_hThread, nullptr);
  EXPECT_EQ(tp::AbandonedThreadCount(), before);
  EXPECT_EQ(Log(), "");
}

TEST_F(ThreadObject, ExitGivesUpOnAThreadThatNeverReadsItsMessages) {
  static std::atomic<bool> stop{false};
  stop = false;
  cThread t;
  ASSERT_EQ(t.Start(
                [](void*) -> unsigned {
                  while (!stop) tp::SleepReal(1);
                  return 0;
                },
                nullptr),
            1);
  int before = tp::AbandonedThreadCount();
  t.Exit();
  EXPECT_EQ(t.m_hThread, nullptr);
  EXPECT_EQ(tp::AbandonedThreadCount(), before + 1);
  EXPECT_NE(Log().find("did not end"), std::string::npos);
  // The end of the program can still wait for it: not while it runs, but once it has returned.
  EXPECT_FALSE(tp::WaitForAbandonedThreads(20));
  stop = true;  // let it finish on its own
  EXPECT_TRUE(tp::WaitForAbandonedThreads(10000));
}

TEST_F(ThreadObject, WaitReturnsWhenTheBodyHasReturnedAndLeavesTheObjectIdle) {
  static std::atomic<int> ran{0};
  ran = 0;
  cThread t;
  ASSERT_EQ(t.Start(
                [](void*) -> unsigned {
                  ++ran;
                  return 0;
                },
                nullptr),
            1);
  t.Wait();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(t.m_hThread, nullptr);
  t.Wait();  // already idle
  // It can be started again.
  ASSERT_EQ(t.Start([](void*) -> unsigned { return ++ran, 0; }, nullptr), 1);
  t.Wait();
  EXPECT_EQ(ran.load(), 2);
}

// A thread started by another (the game thread's stage load) is left to that one, which polls its
// handle; the thread that started it ends it.
TEST_F(ThreadObject, OnlyTheStarterEndsItsThreadWhenAskedToEndItsOwn) {
  static std::atomic<bool> release{false};
  release = false;
  cThread load;
  std::atomic<bool> started{false};
  std::atomic<bool> polledToItsEnd{false};
  std::thread starter([&] {
    const int ok = load.Start(
        [](void*) -> unsigned {
          while (!release) tp::SleepReal(1);
          return 0;
        },
        nullptr);
    started = true;
    if (!ok) return;
    // As the game thread waits for its load, the handle read anew each time.
    while (!tp::HasThreadEnded(load.m_hThread)) tp::SleepReal(1);
    polledToItsEnd = load.m_hThread != nullptr;
    load.ExitIfStartedHere();
  });
  while (!started) tp::SleepReal(1);
  const HANDLE h = load.m_hThread;
  if (!h) {
    starter.join();
    FAIL() << "the thread did not start";
  }
  load.ExitIfStartedHere();
  EXPECT_EQ(load.m_hThread, h) << "the handle was freed under the thread that waits for it";
  release = true;
  starter.join();
  EXPECT_TRUE(polledToItsEnd.load());
  EXPECT_EQ(load.m_hThread, nullptr);
  EXPECT_EQ(Log(), "");
}

// The game thread waits for a presentation it started while the window thread, closing, ends it
// from outside: the presentation ends, and its handle stays the game thread's, which releases it.
TEST_F(ThreadObject, ExitFromAnotherThreadEndsTheThreadAndLeavesItsHandleToTheStarter) {
  std::atomic<int> frames{0};
  cThread presentation;
  std::atomic<HANDLE> started{nullptr};
  std::atomic<bool> exited{false};
  std::atomic<bool> keptAfterExit{false};
  std::thread game([&] {
    StartWithHandShake(presentation, MessageLoopBody, &frames);
    started = presentation.m_hThread.load();
    // The starter looks at its handle only once the other thread is done with it.
    while (!exited) tp::SleepReal(1);
    keptAfterExit = presentation.m_hThread.load() == started.load();
    presentation.Wait();
  });
  ASSERT_TRUE(t4::test::WaitFor(10, 1, [&] { return started.load() != nullptr; })) << "the thread did not start";
  const int before = tp::AbandonedThreadCount();
  presentation.Exit();
  EXPECT_TRUE(tp::HasThreadEnded(started.load())) << "Exit returned before the thread ended";
  EXPECT_EQ(presentation.m_hThread.load(), started.load()) << "the handle was released under its starter";
  exited = true;
  game.join();
  EXPECT_TRUE(keptAfterExit.load());
  EXPECT_EQ(presentation.m_hThread.load(), nullptr);
  EXPECT_EQ(tp::AbandonedThreadCount(), before);
  EXPECT_EQ(Log(), "");
}

namespace {

// A presentation that ends by itself after `param` frames of its own, or at its WM_QUIT.
unsigned ShortPresentationBody(void* param) {
  const auto frames = reinterpret_cast<uintptr_t>(param);
  for (uintptr_t i = 0; i < frames; ++i) {
    MSG msg;
    while (tp::PeekMessage(&msg, PM_REMOVE))
      if (msg.message == WM_QUIT) return 0;
    tp::ThreadSafePoint();
  }
  return 0;
}

}  // namespace

// Round after round, the game thread starts a presentation and waits for it while the window
// thread suspends, resumes and ends it, at every moment of its life: each handle is released
// exactly once and never used after. A double release aborts, hangs or is reported by the
// sanitizers.
TEST_F(ThreadObject, AThreadWaitedForAndEndedFromAnotherIsReleasedOnce) {
  constexpr int ROUNDS = 500;
  // Static: a round that hangs leaves its threads behind, which must not use a test's frame.
  static cThread presentation;
  static std::atomic<int> started{-1};
  static std::atomic<int> gameDone{-1};
  static std::atomic<int> windowDone{-1};
  static std::atomic<bool> stop{false};
  started = gameDone = windowDone = -1;
  stop = false;
  const int before = tp::AbandonedThreadCount();
  std::thread game([] {
    for (int round = 0; round < ROUNDS && !stop; ++round) {
      while (windowDone != round - 1 && !stop) std::this_thread::yield();
      if (!presentation.Start(ShortPresentationBody, reinterpret_cast<void*>(static_cast<uintptr_t>(round % 64)))) {
        stop = true;
        return;
      }
      started = round;
      presentation.Wait();
      gameDone = round;
    }
  });
  std::thread window([] {
    for (int round = 0; round < ROUNDS && !stop; ++round) {
      while (started != round && !stop) std::this_thread::yield();
      // Some rounds come late, after the presentation has ended or its handle was released.
      t4::test::SpinFor(round % 7 * 20);
      presentation.Suspend();
      presentation.Resume();
      presentation.Exit();
      while (gameDone != round && !stop) std::this_thread::yield();
      windowDone = round;
    }
  });
  if (!t4::test::WaitFor(60, 10, [] { return windowDone == ROUNDS - 1 || stop; })) {
    std::fprintf(stderr, "round %d never ended: the game thread finished %d, the window thread %d\n", started.load(),
                 gameDone.load(), windowDone.load());
    std::fflush(stderr);
    std::_Exit(1);  // the hung threads cannot be joined
  }
  game.join();
  window.join();
  EXPECT_FALSE(stop.load()) << "a thread could not be started";
  EXPECT_EQ(windowDone.load(), ROUNDS - 1);
  EXPECT_EQ(presentation.m_hThread.load(), nullptr);
  EXPECT_EQ(tp::AbandonedThreadCount(), before);
  EXPECT_EQ(Log(), "");
}

TEST_F(ThreadObject, AWorkerBlockedInASendToTheWindowEndsAtShutdown) {
  // The worker asks for a sound and the window thread never serves it: without the shutdown of
  // the message layer it could never see its WM_QUIT.
  static std::atomic<LRESULT> result{-1};
  result = -1;
  cThread t;
  ASSERT_EQ(t.Start(
                [](void*) -> unsigned {
                  result = PlaySystemSound(3);
                  MSG msg;
                  while (tp::GetMessage(&msg)) {
                  }
                  return 0;
                },
                nullptr),
            1);
  tp::SleepReal(10);
  int before = tp::AbandonedThreadCount();
  tp::BeginShutdown();
  t.Exit();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(tp::AbandonedThreadCount(), before);
}

TEST_F(ThreadObject, AnEscapingStandardErrorClosesTheProgramInOrder) {
  cThread t;
  ASSERT_EQ(t.Start(
                [](void*) -> unsigned {
                  cSafeVector<int> empty;
                  return static_cast<unsigned>(empty.At(0));
                },
                nullptr),
            1);
  t.Wait();
  EXPECT_EQ(Log(), "err V[0] ( 0 , 4 )\r\nthread ended by an error: invalid vector<T> subscript\r\n");
  EXPECT_EQ(CloseRequests(), 2);
}
