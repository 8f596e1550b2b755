/*
 * Replaces pthread_create so that starts of threads with one chosen name return a chosen error
 * without making the thread. Refuses compares the name from ThreadBeingStarted with the armed
 * plan, and every other start goes on to the next pthread_create found with dlsym(RTLD_NEXT).
 */
#include "support/failing_thread_start.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstring>

#include "platform/thread.h"

namespace {

// The plan's fields change only while `g_armed` is false.
std::atomic<bool> g_armed{false};
// Holds at most 15 characters and a terminator: the last byte is never written.
char g_thread[16] = {};
int g_error = 0;
std::atomic<unsigned> g_refused{0};

using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFn RealCreate() {
  static const CreateFn real = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
  return real;
}

bool Refuses() {
  if (!g_armed.load(std::memory_order_acquire)) return false;
  const char* starting = t4::platform::ThreadBeingStarted();
  // Compares at most 15 characters, as many as g_thread can hold.
  return starting && std::strncmp(starting, g_thread, sizeof(g_thread) - 1) == 0;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  if (Refuses()) {
    // Counted only for refused starts. No thread is made, and the caller gets the stored error.
    g_refused.fetch_add(1);
    return g_error;
  }
  return RealCreate()(thread, attr, start, arg);
}

namespace t4::test {

// Disarms first so that Refuses never reads half-written fields. The release store at the end
// makes the new name and error visible before the plan counts as armed. strncpy pads the rest of
// g_thread with zeros, so a shorter name leaves nothing of a longer earlier one.
void FailThreadStarts(const char* thread, int error) {
  g_armed.store(false);
  std::strncpy(g_thread, thread, sizeof(g_thread) - 1);
  g_error = error;
  g_refused.store(0);
  g_armed.store(true, std::memory_order_release);
}

void StopFailingThreadStarts() { g_armed.store(false); }

unsigned ThreadStartsRefused() { return g_refused.load(); }

}  // namespace t4::test
