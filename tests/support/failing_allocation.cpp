#include "support/failing_allocation.h"

#include <malloc.h>
#include <sys/prctl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(size_t bytes);
void* __libc_calloc(size_t count, size_t bytes);
void* __libc_realloc(void* p, size_t bytes);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t bytes);
void* __libc_valloc(size_t bytes);
void* __libc_pvalloc(size_t bytes);
}

namespace {

// Written before the threads it names start, read by every allocation: the plan's fields change
// only while `g_armed` is false.
std::atomic<bool> g_armed{false};
std::atomic<uint32_t> g_plan{0};  // changes with every FailAllocations, so threads start counting afresh
char g_thread[16] = {};
size_t g_bytes = 0;
uint64_t g_after = 0;
uint64_t g_failures = 0;
std::atomic<uint64_t> g_counted{0};
std::atomic<uint64_t> g_failed{0};

thread_local uint32_t t_plan = 0;
// Whether this thread called FailAllocations last (the plan's counts on it are shared apart).
thread_local uint32_t t_planned = 0;
thread_local uint64_t t_count = 0;

// LimitHeap: the count on the named thread only starts the limit; from then on every thread
// allocates only within what the heap has been given back since (`g_grown` at most 0).
std::atomic<bool> g_limitPlanned{false};
// FailAllocationsHere: only the thread that planned counts.
std::atomic<bool> g_plannerOnly{false};
std::atomic<t4::test::SharedAllocationCounts*> g_shared{nullptr};
// CountFromAnchor: whether the plan waits for an anchor, whether it was set, and which one (each
// thread starts its count afresh at an anchor it has not seen).
std::atomic<bool> g_anchorPlanned{false};
std::atomic<bool> g_anchorSet{false};
std::atomic<uint32_t> g_anchor{0};
thread_local uint32_t t_anchor = 0;

// One more allocation counted, the thread's `nth`.
void CountOne(uint64_t nth) {
  g_counted.fetch_add(1, std::memory_order_relaxed);
  auto* shared = g_shared.load(std::memory_order_relaxed);
  if (!shared) return;
  __atomic_fetch_add(&shared->counted, 1, __ATOMIC_RELAXED);
  uint64_t most = __atomic_load_n(&shared->most, __ATOMIC_RELAXED);
  while (nth > most &&
         !__atomic_compare_exchange_n(&shared->most, &most, nth, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
  if (t_planned == g_plan.load(std::memory_order_relaxed)) __atomic_store_n(&shared->planner, nth, __ATOMIC_RELAXED);
}

void FailOne() {
  g_failed.fetch_add(1, std::memory_order_relaxed);
  if (auto* shared = g_shared.load(std::memory_order_relaxed)) __atomic_fetch_add(&shared->failed, 1, __ATOMIC_RELAXED);
}
std::atomic<bool> g_limited{false};
std::atomic<int64_t> g_grown{0};

// Whether the heap may grow by `bytes` now under the limit; reserves them when it may.
bool LimitRefuses(size_t bytes) {
  if (!g_limited.load(std::memory_order_acquire)) return false;
  const int64_t grow = static_cast<int64_t>(bytes);
  if (g_grown.fetch_add(grow) + grow <= 0) return false;
  g_grown.fetch_sub(grow);
  FailOne();
  return true;
}

// What an allocation of `asked` bytes that gave `p` really took (nothing when it failed).
void* Took(void* p, size_t asked) {
  if (g_limited.load(std::memory_order_acquire))
    g_grown.fetch_add(p ? static_cast<int64_t>(malloc_usable_size(p)) - static_cast<int64_t>(asked)
                        : -static_cast<int64_t>(asked));
  return p;
}

void Giving(void* p) {
  if (p && g_limited.load(std::memory_order_acquire)) g_grown.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

bool ShouldFail(size_t bytes) {
  if (LimitRefuses(bytes)) return true;
  if (!g_armed.load(std::memory_order_acquire) || bytes < g_bytes) return false;
  // Asked before the name, which costs a system call on every allocation of every thread.
  const uint32_t plan = g_plan.load(std::memory_order_relaxed);
  if (g_plannerOnly.load(std::memory_order_relaxed) && t_planned != plan) return false;
  // The name is asked each time: a thread is named after it starts, and asking allocates nothing.
  char name[16] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  if (std::strncmp(name, g_thread, sizeof(name)) != 0) return false;
  if (t_plan != plan) {
    t_plan = plan;
    t_count = 0;
  }
  if (g_anchorPlanned.load(std::memory_order_relaxed)) {
    if (!g_anchorSet.load(std::memory_order_acquire)) return false;
    const uint32_t anchor = g_anchor.load(std::memory_order_relaxed);
    if (t_anchor != anchor) {
      t_anchor = anchor;
      t_count = 0;
    }
  }
  const uint64_t at = t_count++;
  CountOne(at + 1);
  if (at < g_after) return false;
  if (g_limitPlanned.load(std::memory_order_relaxed)) {
    // The limit starts here, with this allocation its first refusal.
    g_armed.store(false, std::memory_order_release);
    g_grown.store(0);
    g_limited.store(true, std::memory_order_release);
  } else if (at - g_after >= g_failures) {
    return false;
  }
  FailOne();
  return true;
}

}  // namespace

namespace t4::test {

void FailAllocations(const char* thread, size_t bytes, uint64_t after, uint64_t failures) {
  g_armed.store(false, std::memory_order_release);
  g_limited.store(false, std::memory_order_release);
  g_limitPlanned.store(false);
  g_plannerOnly.store(false);
  g_anchorPlanned.store(false);
  g_anchorSet.store(false);
  std::strncpy(g_thread, thread, sizeof(g_thread) - 1);
  g_bytes = bytes;
  g_after = after;
  g_failures = failures;
  g_counted.store(0);
  g_failed.store(0);
  if (auto* shared = g_shared.load()) *shared = SharedAllocationCounts{};
  t_planned = g_plan.fetch_add(1) + 1;
  g_armed.store(true, std::memory_order_release);
}

void FailAllocationsHere(uint64_t after, uint64_t failures) {
  char name[16] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  FailAllocations(name, 1, after, failures);
  g_plannerOnly.store(true);
}

void LimitHeap(const char* thread, uint64_t after) {
  FailAllocations(thread, 0, after);
  g_limitPlanned.store(true);
}

void CountFromAnchor() { g_anchorPlanned.store(true); }

void AnchorAllocations() {
  g_anchor.fetch_add(1, std::memory_order_relaxed);
  g_anchorSet.store(true, std::memory_order_release);
}

void StopFailingAllocations() {
  g_armed.store(false, std::memory_order_release);
  g_limited.store(false, std::memory_order_release);
}

uint64_t AllocationsCounted() { return g_counted.load(); }
uint64_t AllocationsFailed() { return g_failed.load(); }

void ShareAllocationCounts(SharedAllocationCounts* shared) { g_shared.store(shared); }

uint64_t AllocationsCountedHere() { return t_plan == g_plan.load() ? t_count : 0; }

}  // namespace t4::test

extern "C" {

void* malloc(size_t bytes) {
  if (ShouldFail(bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return Took(__libc_malloc(bytes), bytes);
}

void* calloc(size_t count, size_t bytes) {
  if (bytes != 0 && count > SIZE_MAX / bytes) return __libc_calloc(count, bytes);
  if (ShouldFail(count * bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return Took(__libc_calloc(count, bytes), count * bytes);
}

void* realloc(void* p, size_t bytes) {
  if (bytes != 0 && ShouldFail(bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  const size_t old = p && g_limited.load(std::memory_order_acquire) ? malloc_usable_size(p) : 0;
  void* q = __libc_realloc(p, bytes);
  if (bytes == 0) {
    if (old) g_grown.fetch_sub(static_cast<int64_t>(old));
    return q;
  }
  // The old block is given back only when the new one was had.
  if (q && old) g_grown.fetch_sub(static_cast<int64_t>(old));
  return Took(q, bytes);
}

void free(void* p) {
  Giving(p);
  __libc_free(p);
}

void* memalign(size_t alignment, size_t bytes) {
  if (ShouldFail(bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return Took(__libc_memalign(alignment, bytes), bytes);
}

void* aligned_alloc(size_t alignment, size_t bytes) { return memalign(alignment, bytes); }

int posix_memalign(void** out, size_t alignment, size_t bytes) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, bytes);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t bytes) { return ShouldFail(bytes) ? nullptr : Took(__libc_valloc(bytes), bytes); }

void* pvalloc(size_t bytes) { return ShouldFail(bytes) ? nullptr : Took(__libc_pvalloc(bytes), bytes); }
}
