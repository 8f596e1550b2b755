// The way from memory run out to its line and its box allocates nothing: with every allocation of
// the thread failing, the line is written and the box reached. What a thread that can allocate
// nothing more still does on the way to the close (posts, the shutdown, the drawn boxes' end, its
// own end) does not end the process either.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "core/globals.h"
#include "core/out_of_memory.h"
#include "core/thread.h"
#include "core/report_log.h"
#include "core/system_report.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/ui/dialog_message_box_backend.h"
#include "support/failing_allocation.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace {

// Keeps the last box in fixed arrays: a box that allocated would fail here itself.
class FixedBoxes final : public t4::platform::MessageBoxBackend {
 public:
  int Show(std::string_view text, std::string_view caption, UINT) override {
    m_text[std::min(text.size(), sizeof m_text - 1)] = '\0';
    std::memcpy(m_text, text.data(), std::min(text.size(), sizeof m_text - 1));
    m_caption[std::min(caption.size(), sizeof m_caption - 1)] = '\0';
    std::memcpy(m_caption, caption.data(), std::min(caption.size(), sizeof m_caption - 1));
    ++m_nShown;
    return IDOK;
  }
  std::atomic<int> m_nShown{0};
  char m_text[64] = {};
  char m_caption[16] = {};
};

TEST(OutOfMemoryWay, TheLineAndTheBoxNeedNoMemory) {
  t4::test::TempDir dir;
  ASSERT_EQ(InitReportLog(t4::platform::SystemPath((dir.Path() / "Report_Game.txt").string())), 1);
  FixedBoxes boxes;
  t4::platform::ScopedMessageBoxBackend installed(boxes);
  ResetOutOfMemoryForTests();
  char thread[16] = {};
  ASSERT_EQ(prctl(PR_GET_NAME, thread, 0, 0, 0), 0);

  t4::test::FailAllocations(thread, 1, 0);
  const bool told = TellOutOfMemory();
  t4::test::StopFailingAllocations();

  EXPECT_TRUE(told);
  EXPECT_EQ(boxes.m_nShown.load(), 1) << "the box was not reached";
  EXPECT_STREQ(boxes.m_text, "メモリが不足しています！");
  EXPECT_STREQ(boxes.m_caption, "エラー");
  const std::string line = std::string("メモリが不足しています！ゲームを終了します。（スレッド ") + thread + "）\r\n";
  EXPECT_NE(dir.ReadFile("Report_Game.txt").find(line), std::string::npos);
}

// Runs `body` on a thread of ours in a child process. The child's status, or the signal that
// ended it: 0 when the thread ended and the child after it.
int RunInChild(unsigned (*body)(void*)) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    HANDLE h = t4::platform::StartThread(body, nullptr, nullptr);
    while (!t4::platform::HasThreadEnded(h)) usleep(1000);
    t4::test::StopFailingAllocations();
    t4::platform::CloseThreadHandle(h);
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
}

// The drawn boxes' backend, ended on its window thread once that thread can allocate nothing more
// (the window thread's end after memory has run out), with a box another thread asked for still
// waiting: that box takes its escape button, and the end allocates nothing.
TEST(OutOfMemoryWay, TheDrawnBoxesEndWithNoMemory) {
  EXPECT_EQ(RunInChild([](void*) -> unsigned {
              t4::platform::NameThisThread("t4 oom window");
              std::atomic<int> answer{0};
              {
                t4::platform::ui::DialogMessageBoxBackend boxes;
                std::thread([&] {
                  t4::platform::NameThisThread("t4 oom asking");
                  answer = boxes.Show("?", "?", MB_YESNO);
                }).detach();
                // The box is waiting once its request has reached this thread.
                MSG msg;
                while (!t4::platform::PeekMessage(&msg, PM_NOREMOVE)) usleep(1000);
                t4::test::FailAllocations("t4 oom window", 1, 0);
              }
              t4::test::StopFailingAllocations();
              for (int waited = 0; answer == 0 && waited < 5000; ++waited) usleep(1000);
              if (answer != IDNO) _exit(3);
              return 0;
            }),
            0);
}

// The close begun by a window thread that can allocate nothing more (a close that ran out ends the
// threads without its steps) releases the threads' waits without allocating.
TEST(OutOfMemoryWay, TheShutdownBeginsWithNoMemory) {
  EXPECT_EQ(RunInChild([](void*) -> unsigned {
              t4::platform::EnsureMessageQueue();
              t4::platform::NameThisThread("t4 oom window");
              t4::test::FailAllocations("t4 oom window", 1, 0);
              t4::platform::BeginShutdown();
              return 0;
            }),
            0);
}

// The close's end of a worker, on a window thread that can allocate nothing more (the close of a
// window thread that ran out): a worker slow to reach its messages, which gathers a quit per poll
// meanwhile until one finds its queue full, still ends and is released; one that never reaches
// them is given up on, and counted all the same, so that the program's end leaves it alone and
// releases nothing under it.
// Status 3: the end ran out of memory itself; 4: the worker was not ended or given up on as it
// should be; 5: the worker did not start; 6: no quit found the slow worker's queue full.
TEST(OutOfMemoryWay, TheEndOfAWorkerNeedsNoMemory) {
  struct Case {
    const char* what;
    bool reachesItsMessages;
  };
  static Case s_case;
  for (const Case& c : {Case{"a worker slow to reach its messages", true}, Case{"a worker that never does", false}}) {
    s_case = c;
    EXPECT_EQ(RunInChild([](void*) -> unsigned {
                t4::platform::EnsureMessageQueue();
                t4::platform::NameThisThread("t4 oom window");
                // `planned`: this run's failures are counted from here (a test before this one
                // in the process may have left a count of its own).
                static std::atomic<bool> ready{false}, released{false}, planned{false};
                cThread worker("t4 oom worker");
                const auto work = [](void*) -> unsigned {
                  t4::platform::EnsureMessageQueue();
                  ready = true;
                  if (!s_case.reachesItsMessages) {
                    while (!released) usleep(1000);
                    return 0;
                  }
                  // Busy until the quits gathered meanwhile have filled the queue and the next one
                  // found no room: however slow the machine, the case meets what it is for.
                  t4::test::WaitFor(10, 1, [] { return planned && t4::test::AllocationsFailed() > 0; });
                  MSG msg;
                  while (t4::platform::GetMessage(&msg)) {
                  }
                  return 0;
                };
                if (!worker.Start(work, nullptr)) _exit(5);
                if (!t4::test::WaitFor(10, 1, [] { return ready.load(); })) _exit(5);
                const int givenUpBefore = t4::platform::AbandonedThreadCount();
                t4::test::FailAllocations("t4 oom window", 1, 0);
                planned = true;
                try {
                  worker.Exit();
                } catch (const std::bad_alloc&) {
                  _exit(3);
                }
                const bool queueFilled = t4::test::AllocationsFailed() > 0;
                t4::test::StopFailingAllocations();
                const int givenUp = t4::platform::AbandonedThreadCount() - givenUpBefore;
                // Still running: the game's objects must not be released under it.
                const bool seenRunning = !t4::platform::WaitForAbandonedThreads(0);
                released = true;
                if (s_case.reachesItsMessages && !queueFilled) _exit(6);
                if (worker.m_hThread.load() || givenUp != (s_case.reachesItsMessages ? 0 : 1) ||
                    (!s_case.reachesItsMessages && !seenRunning))
                  _exit(4);
                return 0;
              }),
              0)
        << c.what;
  }
}

// A report of several lines that runs out of memory part way, or in opening the log, gives the
// report log back: the out-of-memory line that follows on the same thread is written, not left
// waiting for ever on the log's lock. Status 3: the report did not run out; 14 (the alarm): the
// line waited.
TEST(OutOfMemoryWay, AReportThatRunsOutPartWayLeavesTheLogToTheNextLine) {
  struct Case {
    const char* what;
    const char* logName;
    size_t faceLength;
    size_t failingBytes;  // the allocations of at least this size fail
  };
  static Case s_case;
  for (const Case& c : {
           // A face name long enough that its line is built on the heap, past the log's buffer:
           // only the allocations above that buffer fail, so the log opens and writes.
           Case{"a line of the report", "Report_Game.txt", 5000, 4200},
           // A log's name too long to be kept without the heap: its opening runs out.
           Case{"the log's opening", "Report_Game_of_a_name_kept_on_the_heap.txt", 10, 1},
       }) {
    s_case = c;
    t4::test::TempDir dir;
    ASSERT_EQ(InitReportLog(t4::platform::SystemPath((dir.Path() / c.logName).string())), 1);
    EXPECT_EQ(RunInChild([](void*) -> unsigned {
                alarm(10);
                t4::platform::NameThisThread("t4 oom report");
                DESKTOPFACTS facts;
                facts.strFontFace.assign(s_case.faceLength, 'F');
                t4::test::FailAllocations("t4 oom report", s_case.failingBytes, 0);
                bool ranOut = false;
                try {
                  WriteDesktopFacts(facts);
                } catch (const std::bad_alloc&) {
                  ranOut = true;
                }
                t4::test::StopFailingAllocations();
                if (!ranOut) _exit(3);
                WriteReportLog("the line after the report");
                return 0;
              }),
              0)
        << c.what;
    EXPECT_NE(dir.ReadFile(c.logName).find("the line after the report"), std::string::npos) << c.what;
  }
}

// Fills the calling thread's queue with posts to `hWnd` until one more would need memory; the posts
// made. Allocations of the thread named `thread` fail from then on.
int FillQueue(HWND hWnd, const char* thread) {
  t4::test::FailAllocations(thread, 1, 0);
  int posts = 0;
  try {
    while (t4::platform::PostMessage(hWnd, WM_APP + 7, 0, 0)) ++posts;
  } catch (const std::bad_alloc&) {
  }
  return posts;
}

// The window thread of RunInChild's child for the box and the close below: its queue full, the box
// shown and the close posted (with its escape from the quit question) once it serves its messages.
std::atomic<int> g_nClosesPosted{0};
FixedBoxes* g_lpBoxes = nullptr;

LRESULT CloseCountingProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_CLOSE && wParam == CLOSE_WITHOUT_QUESTION) ++g_nClosesPosted;
  return 0;
}

// Serves the window thread's messages until the box has been shown and the close has come; 0 when
// they did, else why not (the exit status of the child).
unsigned ServeUntilTheClose() {
  const bool served = t4::test::WaitFor(10, 1, [] {
    MSG msg;
    while (t4::platform::PeekMessage(&msg, PM_REMOVE)) t4::platform::DispatchMessage(&msg);
    return g_lpBoxes->m_nShown.load() == 1 && g_nClosesPosted.load() == 1;
  });
  if (served) return 0;
  return g_lpBoxes->m_nShown.load() == 1 ? 3 : 4;
}

unsigned WindowThreadOfAFullQueue(bool windowThreadRunsOut) {
  t4::platform::EnsureMessageQueue();
  t4::platform::NameThisThread("t4 oom window");
  FixedBoxes boxes;
  g_lpBoxes = &boxes;
  t4::platform::ScopedMessageBoxBackend installed(boxes);
  ResetOutOfMemoryForTests();
  ReserveMemoryForClose();
  g_hWnd = t4::platform::CreateMessageWindow(&CloseCountingProc, nullptr);
  if (FillQueue(g_hWnd, "t4 oom window") == 0) return 5;
  if (windowThreadRunsOut) {
    CloseForWantOfMemory();
    t4::test::StopFailingAllocations();
    return ServeUntilTheClose();
  }
  t4::test::StopFailingAllocations();
  // Its box waits for the window thread, which serves it below.
  std::thread other([] {
    t4::platform::NameThisThread("t4 oom other");
    t4::test::FailAllocations("t4 oom other", 1, 0);
    CloseForWantOfMemory();
  });
  const unsigned served = ServeUntilTheClose();
  other.join();
  return served;
}

// The box of memory run out, and the close that follows it, reach the window thread through the
// place set aside in its queue, when that queue is full (a post the usual way would need memory to
// grow it) and the thread that ran out can allocate nothing: whether that thread is another one,
// whose box the window thread shows, or the window thread itself. Status 3: the box was shown but
// the close never came; 4: neither.
TEST(OutOfMemoryWay, TheBoxAndTheCloseReachAWindowThreadWhoseQueueIsFull) {
  for (const bool windowThreadRunsOut : {false, true}) {
    static bool s_bWindowThreadRunsOut;
    s_bWindowThreadRunsOut = windowThreadRunsOut;
    EXPECT_EQ(RunInChild([](void*) -> unsigned {
                if (const unsigned why = WindowThreadOfAFullQueue(s_bWindowThreadRunsOut)) _exit(static_cast<int>(why));
                return 0;
              }),
              0)
        << (windowThreadRunsOut ? "the window thread ran out" : "another thread ran out");
  }
}

// Posts to a queue that has held as many messages before allocate nothing: a song's position
// callbacks come from the audio thread, a few at a time, for as long as it plays.
TEST(OutOfMemoryWay, PostsToAQueueThatHeldAsManyBeforeNeedNoMemory) {
  EXPECT_EQ(RunInChild([](void*) -> unsigned {
              t4::platform::EnsureMessageQueue();
              t4::platform::NameThisThread("t4 oom posting");
              t4::test::FailAllocations("t4 oom posting", 1, 0);
              const DWORD self = t4::platform::GetCurrentThreadId();
              try {
                for (int round = 0; round < 1000; ++round) {
                  for (WPARAM i = 0; i < 4; ++i)
                    if (!t4::platform::PostThreadMessage(self, WM_APP, i, 0)) _exit(3);
                  MSG msg;
                  for (WPARAM i = 0; i < 4; ++i)
                    if (!t4::platform::PeekMessage(&msg, PM_REMOVE) || msg.wParam != i) _exit(4);
                }
              } catch (const std::bad_alloc&) {
                _exit(5);
              }
              return 0;
            }),
            0);
}

// A thread of ours that can allocate nothing more, its message queue made, ends without ending
// the process: what its end gives back allocates nothing.
TEST(OutOfMemoryWay, AThreadThatCanAllocateNothingMoreEndsQuietly) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    HANDLE h = t4::platform::StartThread(
        [](void*) -> unsigned {
          t4::platform::EnsureMessageQueue();
          t4::platform::NameThisThread("t4 oom thread");
          t4::test::FailAllocations("t4 oom thread", 1, 0);
          return 0;
        },
        nullptr, nullptr);
    while (!t4::platform::HasThreadEnded(h)) usleep(1000);
    t4::test::StopFailingAllocations();
    t4::platform::CloseThreadHandle(h);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "exited");
}

}  // namespace
