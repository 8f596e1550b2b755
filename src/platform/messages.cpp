#include "platform/messages.h"

#include <pthread.h>

#include <atomic>
#include <thread>  // durations and clocks; <chrono> itself cannot be built for Shift-JIS literals
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/detail/thread_identity.h"
#include "platform/thread.h"

namespace t4::platform {

struct Window {
  WindowProc proc = nullptr;
  void* userData = nullptr;
  DWORD threadId = 0;
};

namespace {

struct Queue;

// A message sent from one thread to a window of another. Its state is guarded by the sender's
// queue mutex, because the sender is the one waiting on it. Shared, so that a sender released at
// shutdown may leave while the owner still holds it.
struct SentMessage {
  MSG msg;
  LRESULT result = 0;
  enum class State { Pending, Running, Done } state = State::Pending;
  std::shared_ptr<Queue> sender;
};

// The messages posted to a thread, first in, first out, in a ring that grows only when it is full:
// a post to a queue that has held as many before allocates nothing. A song's position callbacks
// are posted from the audio thread, which must not allocate, a few at a time.
class PostedRing {
 public:
  bool empty() const { return m_count == 0; }
  const MSG& front() const { return m_slots[m_head]; }
  void pop_front() {
    m_head = (m_head + 1) % m_slots.size();
    --m_count;
  }
  void push_back(const MSG& msg) {
    if (m_count == m_slots.size()) Grow();
    m_slots[(m_head + m_count) % m_slots.size()] = msg;
    ++m_count;
  }

 private:
  void Grow() {
    std::vector<MSG> bigger(m_slots.size() * 2);
    for (size_t i = 0; i < m_count; ++i) bigger[i] = m_slots[(m_head + i) % m_slots.size()];
    m_slots.swap(bigger);
    m_head = 0;
  }

  // Made with the queue, on its own thread.
  std::vector<MSG> m_slots = std::vector<MSG>(64);
  size_t m_head = 0;
  size_t m_count = 0;
};

struct Queue {
  explicit Queue(DWORD id) : threadId(id) {}
  const DWORD threadId;
  std::mutex mutex;
  std::condition_variable cv;
  PostedRing posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quitPosted = false;
  int quitCode = 0;
  // The one place of PostMessageSetAside, taken before the messages posted the usual way.
  bool asidePosted = false;
  MSG aside{};
  bool closed = false;
  std::function<void()> wakeHook;
};

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// The queues and windows of the process. Made once and never destroyed: a thread object destroyed
// at the process's end posts its thread's quit, and a thread given up on may post at any moment,
// after every other static object is gone.
struct Registry {
  std::mutex mutex;
  std::map<DWORD, std::shared_ptr<Queue>> queues;
  std::set<Window*> liveWindows;
  std::vector<std::unique_ptr<Window>> allWindows;  // kept for the run: stale handles stay harmless
};
Registry& TheRegistry() {
  static Registry* const registry = new Registry;
  return *registry;
}
std::atomic<bool> g_shuttingDown{false};

// The calling thread's own reference to its queue. A plain pointer: a thread_local with a
// destructor registers it with the C library at its first use, by an allocation whose failure ends
// the process there and then. The thread's end releases it: StartThread's threads at their end,
// any other thread through the key's destructor.
thread_local std::shared_ptr<Queue>* t_queue = nullptr;

void ReleaseQueueAtThreadEnd(void*) { detail::ReleaseCurrentThreadQueue(); }

// Made at the first queue, which the window thread has before any other thread starts.
pthread_key_t QueueEndKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    pthread_key_create(&made, &ReleaseQueueAtThreadEnd);
    return made;
  }();
  return key;
}

std::shared_ptr<Queue> FindQueue(DWORD threadId) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.queues.find(threadId);
  return it == r.queues.end() ? nullptr : it->second;
}

std::shared_ptr<Queue> CurrentQueue() {
  if (t_queue) {
    const std::shared_ptr<Queue>& q = *t_queue;
    std::lock_guard lock(q->mutex);
    if (!q->closed) return q;
  }
  // Everything allocated before the queue is registered: a failure leaves no queue half made.
  std::unique_ptr<std::shared_ptr<Queue>> holder;
  if (!t_queue) holder = std::make_unique<std::shared_ptr<Queue>>();
  auto fresh = std::make_shared<Queue>(GetCurrentThreadId());
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.queues[fresh->threadId] = fresh;
  }
  if (holder) {
    t_queue = holder.release();
    pthread_setspecific(QueueEndKey(), t_queue);
  }
  *t_queue = fresh;
  return fresh;
}

bool IsLive(HWND hWnd, DWORD* ownerThread) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  if (!hWnd || !r.liveWindows.count(hWnd)) return false;
  if (ownerThread) *ownerThread = hWnd->threadId;
  return true;
}

void Wake(Queue& q) {
  std::function<void()> hook;
  {
    std::lock_guard lock(q.mutex);
    hook = q.wakeHook;
  }
  q.cv.notify_all();
  if (hook) hook();
}

void Finish(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
  Queue& sender = *sm->sender;
  {
    std::lock_guard lock(sender.mutex);
    sm->result = result;
    sm->state = SentMessage::State::Done;
  }
  sender.cv.notify_all();
}

LRESULT CallProc(const MSG& m) {
  WindowProc proc = nullptr;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (m.hwnd && r.liveWindows.count(m.hwnd)) proc = m.hwnd->proc;
  }
  return proc ? proc(m.hwnd, m.message, m.wParam, m.lParam) : 0;
}

// Runs the procedure for every message sent to the calling thread's windows.
void ServeSentMessages(Queue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard lock(q.mutex);
      if (q.sent.empty()) return;
      sm = q.sent.front();
      q.sent.pop_front();
    }
    {
      std::lock_guard lock(sm->sender->mutex);
      if (sm->state != SentMessage::State::Pending) continue;  // released at shutdown
      sm->state = SentMessage::State::Running;
    }
    Finish(sm, CallProc(sm->msg));
  }
}

bool TakePosted(Queue& q, MSG* msg, bool remove) {
  if (q.asidePosted) {
    *msg = q.aside;
    if (remove) q.asidePosted = false;
    return true;
  }
  if (!q.posted.empty()) {
    *msg = q.posted.front();
    if (remove) q.posted.pop_front();
    return true;
  }
  if (q.quitPosted) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0};
    if (remove) q.quitPosted = false;
    return true;
  }
  return false;
}

}  // namespace

namespace detail {

DWORD AllocateThreadId() { return g_nextThreadId.fetch_add(1); }

void BindCurrentThreadId(DWORD id) { t_threadId = id; }

void ReleaseCurrentThreadQueue() {
  std::shared_ptr<Queue>* const holder = t_queue;
  if (!holder) return;
  t_queue = nullptr;
  pthread_setspecific(QueueEndKey(), nullptr);
  const std::shared_ptr<Queue> q = std::move(*holder);
  delete holder;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.queues.find(q->threadId);
    if (it != r.queues.end() && it->second == q) r.queues.erase(it);
  }
  {
    std::lock_guard lock(q->mutex);
    q->closed = true;
  }
  // Nobody will serve these any more: their senders get 0. Taken one at a time, since a new
  // container would allocate, and a thread that ran out of memory ends here too; once the queue is
  // closed no send is added.
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard lock(q->mutex);
      if (q->sent.empty()) break;
      sm = std::move(q->sent.front());
      q->sent.pop_front();
    }
    Finish(sm, 0);
  }
}

}  // namespace detail

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = detail::AllocateThreadId();
  return t_threadId;
}

void EnsureMessageQueue() { CurrentQueue(); }

bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = FindQueue(threadId);
  if (!q) return false;
  {
    std::lock_guard lock(q->mutex);
    if (q->closed) return false;
    q->posted.push_back(MSG{nullptr, msg, wParam, lParam});
  }
  Wake(*q);
  return true;
}

bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessage(CurrentQueue()->threadId, msg, wParam, lParam);
  DWORD owner = 0;
  if (!IsLive(hWnd, &owner)) return false;
  auto q = FindQueue(owner);
  if (!q) return false;
  {
    std::lock_guard lock(q->mutex);
    if (q->closed) return false;
    q->posted.push_back(MSG{hWnd, msg, wParam, lParam});
  }
  Wake(*q);
  return true;
}

bool PostMessageSetAside(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD owner = 0;
  if (!IsLive(hWnd, &owner)) return false;
  auto q = FindQueue(owner);
  if (!q) return false;
  {
    std::lock_guard lock(q->mutex);
    if (q->closed || q->asidePosted) return false;
    q->aside = MSG{hWnd, msg, wParam, lParam};
    q->asidePosted = true;
  }
  Wake(*q);
  return true;
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_shuttingDown.load()) return 0;
  DWORD owner = 0;
  if (!IsLive(hWnd, &owner)) return 0;
  if (owner == GetCurrentThreadId()) return CallProc(MSG{hWnd, msg, wParam, lParam});

  auto target = FindQueue(owner);
  if (!target) return 0;
  auto self = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->msg = MSG{hWnd, msg, wParam, lParam};
  sm->sender = self;
  {
    std::lock_guard lock(target->mutex);
    if (target->closed) return 0;
    target->sent.push_back(sm);
  }
  Wake(*target);

  std::unique_lock lock(self->mutex);
  while (sm->state != SentMessage::State::Done) {
    if (g_shuttingDown.load() && sm->state == SentMessage::State::Pending) {
      sm->state = SentMessage::State::Done;  // the owner will skip it
      return 0;
    }
    if (!self->sent.empty()) {
      // Serve what others send to us meanwhile, so two threads sending to each other go on.
      lock.unlock();
      ServeSentMessages(*self);
      lock.lock();
      continue;
    }
    self->cv.wait(lock);
  }
  return sm->result;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard lock(q->mutex);
    q->quitPosted = true;
    q->quitCode = exitCode;
  }
  Wake(*q);
}

bool GetMessage(MSG* msg) {
  auto q = CurrentQueue();
  for (;;) {
    ThreadSafePoint();
    ServeSentMessages(*q);
    std::unique_lock lock(q->mutex);
    if (TakePosted(*q, msg, true)) return msg->message != WM_QUIT;
    if (!q->sent.empty()) continue;
    q->cv.wait(lock);
  }
}

bool PeekMessage(MSG* msg, UINT removeFlags) {
  auto q = CurrentQueue();
  ThreadSafePoint();
  ServeSentMessages(*q);
  std::lock_guard lock(q->mutex);
  return TakePosted(*q, msg, (removeFlags & PM_REMOVE) != 0);
}

bool WaitMessage(DWORD timeoutMs) {
  auto q = CurrentQueue();
  ServeSentMessages(*q);
  std::unique_lock lock(q->mutex);
  auto ready = [&] { return q->asidePosted || !q->posted.empty() || !q->sent.empty() || q->quitPosted; };
  if (timeoutMs == 0xFFFFFFFF) {
    q->cv.wait(lock, ready);
  } else if (!q->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return false;
  }
  bool hasSent = !q->sent.empty();
  lock.unlock();
  if (hasSent) ServeSentMessages(*q);
  return true;
}

LRESULT DispatchMessage(const MSG* msg) { return msg ? CallProc(*msg) : 0; }

HWND CreateMessageWindow(WindowProc proc, void* userData) {
  auto q = CurrentQueue();
  auto window = std::make_unique<Window>();
  window->proc = proc;
  window->userData = userData;
  window->threadId = q->threadId;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  HWND h = window.get();
  r.allWindows.push_back(std::move(window));
  r.liveWindows.insert(h);
  return h;
}

void DestroyWindow(HWND hWnd) {
  if (!IsLive(hWnd, nullptr)) return;
  CallProc(MSG{hWnd, WM_DESTROY, 0, 0});
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.liveWindows.erase(hWnd);
}

bool IsWindow(HWND hWnd) { return IsLive(hWnd, nullptr); }

void* GetWindowUserData(HWND hWnd) { return IsLive(hWnd, nullptr) ? hWnd->userData : nullptr; }

void BeginShutdown() {
  g_shuttingDown.store(true);
  // Under the registry's lock rather than from a copy of its queues: a close that has run out of
  // memory ends through here.
  Registry& r = TheRegistry();
  std::lock_guard registryLock(r.mutex);
  for (auto& [id, q] : r.queues) {
    // Take the lock so that a sender between its check and its wait cannot miss the wake-up.
    { std::lock_guard lock(q->mutex); }
    q->cv.notify_all();
  }
}

bool IsShuttingDown() { return g_shuttingDown.load(); }

void SetQueueWakeHook(DWORD threadId, std::function<void()> hook) {
  auto q = threadId == GetCurrentThreadId() ? CurrentQueue() : FindQueue(threadId);
  if (!q) return;
  std::lock_guard lock(q->mutex);
  q->wakeHook = std::move(hook);
}

void ResetMessageLayerForTests() {
  std::vector<std::shared_ptr<Queue>> queues;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& [id, q] : r.queues) queues.push_back(q);
    r.queues.clear();
    r.liveWindows.clear();
  }
  for (auto& q : queues) {
    std::deque<std::shared_ptr<SentMessage>> orphans;
    {
      std::lock_guard lock(q->mutex);
      q->closed = true;
      orphans.swap(q->sent);
    }
    for (auto& sm : orphans) Finish(sm, 0);
  }
  g_shuttingDown.store(false);
}

}  // namespace t4::platform
