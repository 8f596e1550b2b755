// The thread object used for every thread the game starts for itself.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/thread.h"
#include "platform/win_types.h"

// The thread message of the start hand-shake: a starter that will post to the new thread repeats
// PostThreadMessage(id, THREAD_START_MSG, 0, 0) until the thread has made its queue.
constexpr UINT THREAD_START_MSG = 0x8000;

// How many 1 ms polls `cThread::Exit` waits for a thread to end after WM_QUIT.
constexpr int THREAD_EXIT_POLLS = 200;

class cThread {
 public:
  using Proc = unsigned (*)(void*);

  // `name`: the thread's name, after its work (at most 15 bytes are kept).
  explicit cThread(const char* name = nullptr) : m_lpName(name) {}
  ~cThread();
  cThread(const cThread&) = delete;
  cThread& operator=(const cThread&) = delete;

  // A thread that the system cannot make for want of memory is memory run out: the line names the
  // thread, the box, the close; Start answers 0 as for any other failed start, which the caller's
  // own failure way follows. Another failure is written to the report log.
  //
  // The thread that calls Start owns the handle: it alone releases it (Wait, Exit). Any other
  // thread (the window thread ending the workers at a close, suspending them for a dialog) uses
  // the handle only under m_Mutex, which the owner holds to release it, so that it never reads
  // freed memory and never releases it a second time.
  int Start(Proc proc, void* param);
  // Blocks (1 ms polls) until the thread has ended, then releases it. The starter's call. Once
  // the program is closing (t4::platform::BeginShutdown) it also posts WM_QUIT to the thread.
  void Wait();
  int Suspend();
  int Resume();
  // Resumes the thread, posts WM_QUIT and waits for it to end. A thread that does not end within
  // the bound is left to itself (detached, never killed: killing would leave locks held); the
  // shell then leaves without static destruction. The shell calls t4::platform::BeginShutdown
  // first, so that a thread blocked in a send to the window thread is released and can end.
  // Called by another thread than the starter, it only asks and waits: the handle stays the
  // starter's, which may be waiting for the thread (Wait) and releases it then.
  void Exit();
  // Exit, when the calling thread started the thread. One that another thread started is left to
  // that thread, which may be polling its handle: it ends the thread itself at its own quit.
  void ExitIfStartedHere();

  // Read by the window thread (closing, the dialogs' suspension) while the starting thread writes
  // them.
  std::atomic<DWORD> m_dwThreadId{0};
  std::atomic<HANDLE> m_hThread{nullptr};
  // The thread that called Start.
  std::atomic<DWORD> m_dwStarter{0};

 private:
  bool IsStarter() const;
  // Asks the thread to end and waits for it (bounded); true when it has ended.
  bool AskToEnd(HANDLE h);
  // Posts the thread its WM_QUIT; a post that finds no memory is left for the next one.
  void PostQuit();
  // The starter's release: joins an ended thread, gives up on one that did not end.
  void Release(bool ended);

  const char* const m_lpName;
  std::mutex m_Mutex;
};

extern cThread thGame;
extern cThread thPause;
extern cThread thRanking;
extern cThread thStageLoad;
