#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/detail/thread_identity.h"

namespace t4::platform {

namespace {

// What the running thread and its handle share; outlives both.
struct ThreadState {
  DWORD id = 0;
  std::atomic<bool> ended{false};
  std::mutex mutex;
  std::condition_variable cv;
  int suspendCount = 0;
  bool parked = false;
};

// The running thread's state, which its procedure's closure keeps alive for as long as it runs. A
// plain pointer: a thread_local with a destructor would register it at its first use, with an
// allocation that, failing, ends the process there and then.
thread_local ThreadState* t_state = nullptr;
// The thread the calling thread is starting (ThreadBeingStarted).
thread_local const char* t_starting = nullptr;
// The threads given up on, so that the program can still wait for them before it releases what
// they use.
std::mutex g_abandonedMutex;
std::vector<std::shared_ptr<ThreadState>> g_abandonedStates;
// Those given up on when there was no memory to keep their state: counted, and never known to end.
std::atomic<int> g_nAbandonedUnkept{0};

}  // namespace

struct ThreadControl {
  std::shared_ptr<ThreadState> state;
  std::thread thread;
};

void ThrowIfNoMemoryForThread(const std::system_error& error, const char* name) {
  if (error.code().category() != std::generic_category() && error.code().category() != std::system_category()) return;
  if (error.code().value() == ENOMEM || error.code().value() == EAGAIN) throw ThreadNotStarted(name);
}

const char* ThreadBeingStarted() { return t_starting; }

detail::StartingThread::StartingThread(const char* name) noexcept : m_lpPrevious(t_starting) { t_starting = name; }
detail::StartingThread::~StartingThread() { t_starting = m_lpPrevious; }

HANDLE StartThread(ThreadProc proc, void* param, DWORD* threadId, const char* name) {
  const detail::StartingThread starting(name);
  auto control = std::make_unique<ThreadControl>();
  control->state = std::make_shared<ThreadState>();
  control->state->id = detail::AllocateThreadId();
  try {
    control->thread = std::thread([state = control->state, proc, param, name] {
      // Named first: nothing of the thread's start allocates, so that one started when memory has
      // run out still reaches its work and its end.
      if (name) NameThisThread(name);
      detail::BindCurrentThreadId(state->id);
      t_state = state.get();
      proc(param);
      t_state = nullptr;
      detail::ReleaseCurrentThreadQueue();
      state->ended.store(true);
    });
  } catch (const std::system_error& error) {
    ThrowIfNoMemoryForThread(error, name);
    return nullptr;
  }
  if (threadId) *threadId = control->state->id;
  return control.release();
}

bool HasThreadEnded(HANDLE h) { return !h || h->state->ended.load(); }

void CloseThreadHandle(HANDLE h) {
  if (!h) return;
  if (h->thread.joinable()) h->thread.join();
  delete h;
}

void AbandonThread(HANDLE h) {
  if (!h) return;
  if (h->thread.joinable()) {
    h->thread.detach();
    if (!h->state->ended.load()) {
      // The close of a window thread that can allocate nothing more gives up on threads too: one
      // whose state finds no room is still counted, so that the program's end leaves it alone.
      std::lock_guard lock(g_abandonedMutex);
      try {
        g_abandonedStates.push_back(h->state);
      } catch (const std::bad_alloc&) {
        ++g_nAbandonedUnkept;
      }
    }
  }
  delete h;
}

int AbandonedThreadCount() {
  std::lock_guard lock(g_abandonedMutex);
  return static_cast<int>(g_abandonedStates.size()) + g_nAbandonedUnkept.load();
}

bool WaitForAbandonedThreads(int timeoutMs) {
  // 1 ms polls: at least `timeoutMs` of real time, without the full chrono header.
  for (int waited = 0;; ++waited) {
    bool running = g_nAbandonedUnkept.load() > 0;
    {
      std::lock_guard lock(g_abandonedMutex);
      for (const auto& state : g_abandonedStates) running = running || !state->ended.load();
    }
    if (!running) return true;
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void NameThisThread(const char* name) {
  char kept[16] = {};
  for (size_t i = 0; i + 1 < sizeof(kept) && name[i]; ++i) kept[i] = name[i];
  pthread_setname_np(pthread_self(), kept);
}

int SuspendThread(HANDLE h) {
  if (!h) return -1;
  std::lock_guard lock(h->state->mutex);
  return h->state->suspendCount++;
}

int ResumeThread(HANDLE h) {
  if (!h) return -1;
  int previous;
  {
    std::lock_guard lock(h->state->mutex);
    previous = h->state->suspendCount;
    if (previous > 0) --h->state->suspendCount;
  }
  h->state->cv.notify_all();
  return previous;
}

void ThreadSafePoint() {
  ThreadState* const state = t_state;
  if (!state) return;
  std::unique_lock lock(state->mutex);
  if (state->suspendCount == 0) return;
  state->parked = true;
  state->cv.notify_all();
  state->cv.wait(lock, [&] { return state->suspendCount == 0; });
  state->parked = false;
}

bool IsThreadParked(HANDLE h) {
  if (!h) return false;
  std::lock_guard lock(h->state->mutex);
  return h->state->parked;
}

}  // namespace t4::platform
