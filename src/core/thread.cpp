#include "core/thread.h"

#include <exception>
#include <new>

#include "core/globals.h"
#include "core/out_of_memory.h"
#include "core/report_log.h"
#include "platform/clock.h"
#include "platform/messages.h"

cThread thGame("t4 game");
cThread thPause("t4 pause");
cThread thRanking("t4 ranking");
cThread thStageLoad("t4 stage load");

// No other thread uses the object while it is destroyed: the destroying thread ends and releases
// what is left, whoever started it.
cThread::~cThread() {
  if (const HANDLE h = m_hThread.load()) Release(AskToEnd(h));
}

namespace {

struct ThreadStart {
  cThread::Proc proc;
  void* param;
};

// Every thread body runs inside this guard: a standard-library exception that escapes it (above
// all the out-of-range error of an empty checked vector) closes the program in order instead of
// ending the process on the spot. Memory run out gets its box on the way, which the handler
// reaches without allocating.
unsigned GuardedThreadBody(void* p) {
  ThreadStart start = *static_cast<ThreadStart*>(p);
  delete static_cast<ThreadStart*>(p);
  try {
    return start.proc(start.param);
  } catch (const t4::platform::ThreadNotStarted& e) {
    // A thread this one could not start: the line names that one.
    CloseForWantOfMemory(e.Thread());
    return 1;
  } catch (const std::bad_alloc&) {
    CloseForWantOfMemory();
    return 1;
  } catch (const std::exception& e) {
    WriteReportLog("thread ended by an error: %s", e.what());
    PostCloseToMainWindow();
    return 1;
  }
}

}  // namespace

int cThread::Start(Proc proc, void* param) {
  DWORD id = 0;
  ThreadStart* start = nullptr;
  HANDLE h = nullptr;
  try {
    start = new ThreadStart{proc, param};
    h = t4::platform::StartThread(GuardedThreadBody, start, &id, m_lpName);
  } catch (const std::bad_alloc&) {
    // A thread that cannot be had for want of memory is a thread not started, after the box. The
    // line names the thread that could not be had.
    delete start;
    CloseForWantOfMemory(m_lpName);
    return 0;
  }
  if (!h) {
    delete start;
    WriteReportLog("thread %s could not be started", m_lpName ? m_lpName : "(unnamed)");
    return 0;
  }
  // The id first: whoever sees the handle can post to the thread.
  m_dwThreadId = id;
  m_dwStarter = t4::platform::GetCurrentThreadId();
  m_hThread = h;
  return 1;
}

bool cThread::IsStarter() const { return m_dwStarter.load() == t4::platform::GetCurrentThreadId(); }

void cThread::Release(bool ended) {
  // Under the lock: another thread that uses the handle holds it for as long as it does.
  std::lock_guard lock(m_Mutex);
  const HANDLE h = m_hThread.exchange(nullptr);
  if (ended)
    t4::platform::CloseThreadHandle(h);
  else
    t4::platform::AbandonThread(h);
}

void cThread::Wait() {
  const HANDLE h = m_hThread.load();
  if (!h) return;
  while (!t4::platform::HasThreadEnded(h)) {
    // A thread started once the program is closing came after the close's end of the workers and
    // never gets its WM_QUIT: it is asked here, so that this wait returns and the waiting thread
    // reaches its own quit.
    if (t4::platform::IsShuttingDown()) PostQuit();
    t4::platform::Sleep(1);
  }
  Release(true);
}

int cThread::Suspend() {
  std::lock_guard lock(m_Mutex);
  const HANDLE h = m_hThread.load();
  if (!h) return 1;
  return t4::platform::SuspendThread(h) >= 0 ? 1 : 0;
}

int cThread::Resume() {
  std::lock_guard lock(m_Mutex);
  const HANDLE h = m_hThread.load();
  if (!h) return 1;
  return t4::platform::ResumeThread(h) >= 0 ? 1 : 0;
}

void cThread::ExitIfStartedHere() {
  if (m_hThread && IsStarter()) Exit();
}

void cThread::Exit() {
  if (!m_hThread) return;
  if (IsStarter()) {
    // Only this thread releases the handle, so it may use it without the lock until then.
    Release(AskToEnd(m_hThread.load()));
    return;
  }
  // The starter may be waiting for the thread: it releases the handle once the thread has ended,
  // and the lock keeps the handle alive while it is used here.
  std::lock_guard lock(m_Mutex);
  if (const HANDLE h = m_hThread.load()) AskToEnd(h);
}

void cThread::PostQuit() {
  // A thread slow to reach its messages gathers a quit per poll, and its queue grows: with memory
  // run out (the close of a window thread that can allocate nothing more) a post may find no room,
  // which must not end the close half way. The quits already posted wait in the queue; the one
  // that found no room is tried again at the next poll.
  try {
    t4::platform::PostThreadMessage(m_dwThreadId, WM_QUIT, 0, 0);
  } catch (const std::bad_alloc&) {
  }
}

bool cThread::AskToEnd(HANDLE h) {
  // Undo every suspension, not just one, so the thread can reach its WM_QUIT.
  while (t4::platform::ResumeThread(h) > 1) {
  }
  PostQuit();
  int polls = 0;
  while (!t4::platform::HasThreadEnded(h)) {
    // Real milliseconds: the bound must hold under a manual test clock as well.
    t4::platform::SleepReal(1);
    PostQuit();
    if (++polls >= THREAD_EXIT_POLLS) {
      WriteReportLog("thread %u did not end and was left running", static_cast<unsigned>(m_dwThreadId));
      return false;
    }
  }
  return true;
}
