// Threads of the game: start, poll for the end, a bounded join, and cooperative suspension.
//
// Linux cannot suspend or kill another thread safely, so suspension is a gate: SuspendThread only
// raises a count, and the thread stops at its next safe point (ThreadSafePoint: the top of each
// frame, the present, every wait and every message call) until the count is back to 0. A thread
// that does not end when asked is never killed: AbandonThread detaches it, and the program must
// then leave without running static destructors (AbandonedThreadCount tells it so).
//
// Every thread of the game is named after its work ("t4 game", "t4 pause", ...) before it runs
// anything, so that the out-of-memory line and the system's tools say which thread it is. A thread
// that the system cannot make for want of memory (its stack cannot be mapped, no task can be had)
// is memory run out like any other: ThreadNotStarted, a bad_alloc that names the thread.
#pragma once

#include <future>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/win_types.h"

namespace t4::platform {

using ThreadProc = unsigned (*)(void*);

// The system could not make the thread `Thread()` for want of memory.
class ThreadNotStarted : public std::bad_alloc {
 public:
  explicit ThreadNotStarted(const char* thread) noexcept : m_lpThread(thread) {}
  const char* what() const noexcept override { return "no memory for a new thread"; }
  // The name the thread would have had (a literal; null for a thread without a name of its own).
  const char* Thread() const noexcept { return m_lpThread; }

 private:
  const char* m_lpThread;
};

// A helper thread of ours (StartNamedAsync) ran out of memory in its work: the bad_alloc that
// whoever takes its result meets, naming the thread for the out-of-memory line.
class ThreadRanOutOfMemory : public std::bad_alloc {
 public:
  explicit ThreadRanOutOfMemory(const char* thread) noexcept : m_lpThread(thread) {}
  const char* what() const noexcept override { return "a helper thread ran out of memory"; }
  // The thread's name (a literal).
  const char* Thread() const noexcept { return m_lpThread; }

 private:
  const char* m_lpThread;
};

// Throws ThreadNotStarted when `error`, from the start of thread `name`, says the system lacked
// the memory for it (ENOMEM, or EAGAIN: no task to be had); returns otherwise.
void ThrowIfNoMemoryForThread(const std::system_error& error, const char* name);

// Starts `proc(param)` at once, on a thread named `name` (at most 15 bytes are kept; null keeps
// the starter's name). The thread id is known before the thread runs (out parameter). Throws
// ThreadNotStarted when the system lacks the memory for the thread; null when it could not be
// created for another reason.
HANDLE StartThread(ThreadProc proc, void* param, DWORD* threadId, const char* name = nullptr);

// The name of the thread the calling thread is starting, while it starts it (null otherwise): for
// tests that make the system refuse one thread by its name.
const char* ThreadBeingStarted();

namespace detail {
// Marks `name` as the calling thread's thread being started, for as long as it lives.
class StartingThread {
 public:
  explicit StartingThread(const char* name) noexcept;
  ~StartingThread();
  StartingThread(const StartingThread&) = delete;
  StartingThread& operator=(const StartingThread&) = delete;

 private:
  const char* m_lpPrevious;
};
}  // namespace detail

// A helper thread of our own, named `name`, running `work()`: as std::thread, or as std::async's
// future (launched at once). Both throw ThreadNotStarted when the system lacks the memory for it.
// The future's work that runs out of memory hands over ThreadRanOutOfMemory, naming the thread
// (a ThreadNotStarted from the work goes as it is: it names the thread that could not be had).
template <class Work>
std::thread StartNamedThread(const char* name, Work work);
template <class Work>
auto StartNamedAsync(const char* name, Work work) -> std::future<std::invoke_result_t<Work&>>;
// WaitForSingleObject(h, 0): true once the thread's procedure has returned.
bool HasThreadEnded(HANDLE h);
// Releases an ended thread (joins it). The handle is invalid afterwards.
void CloseThreadHandle(HANDLE h);
// Gives up on a running thread: detaches it and counts it as abandoned. The handle is invalid.
void AbandonThread(HANDLE h);
int AbandonedThreadCount();
// Waits in real time until every thread given up on has returned from its procedure (a thread
// that was only slow, e.g. in a long load); false when one still runs after `timeoutMs`.
bool WaitForAbandonedThreads(int timeoutMs);

// Names the calling thread for the system's tools (ps, top, a debugger, /proc/PID/task/*/comm);
// at most 15 bytes are kept.
void NameThisThread(const char* name);

// Returns the previous suspend count, or -1 for a null handle.
int SuspendThread(HANDLE h);
// Returns the previous suspend count (0 when it was not suspended), or -1 for a null handle.
int ResumeThread(HANDLE h);
// Blocks the calling thread while it is suspended. A no-op on threads not started here.
void ThreadSafePoint();
// True while the calling thread is stopped at a safe point (for tests and diagnostics).
bool IsThreadParked(HANDLE h);

template <class Work>
std::thread StartNamedThread(const char* name, Work work) {
  const detail::StartingThread starting(name);
  try {
    return std::thread([name, work = std::move(work)]() mutable {
      NameThisThread(name);
      work();
    });
  } catch (const std::system_error& error) {
    ThrowIfNoMemoryForThread(error, name);
    throw;
  }
}

template <class Work>
auto StartNamedAsync(const char* name, Work work) -> std::future<std::invoke_result_t<Work&>> {
  const detail::StartingThread starting(name);
  try {
    return std::async(std::launch::async, [name, work = std::move(work)]() mutable {
      NameThisThread(name);
      try {
        return work();
      } catch (const ThreadNotStarted&) {
        throw;
      } catch (const ThreadRanOutOfMemory&) {
        throw;
      } catch (const std::bad_alloc&) {
        throw ThreadRanOutOfMemory(name);
      }
    });
  } catch (const std::system_error& error) {
    ThrowIfNoMemoryForThread(error, name);
    throw;
  }
}

}  // namespace t4::platform
