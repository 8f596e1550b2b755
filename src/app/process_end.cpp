#include "app/process_end.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// The leak checker's own check, where the program is built with it: it would otherwise run at exit.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

std::atomic<bool> g_bEndAtExit{false};

void EndAtExit(int status, void*) { EndProcess(status); }

// A stream another thread is writing to (a pipe nobody reads) is left as it stands: waiting for it
// could keep the process from ending.
void FlushUnlessBusy(FILE* f) {
  if (ftrylockfile(f) != 0) return;
  fflush_unlocked(f);
  funlockfile(f);
}

}  // namespace

void EndWithoutTeardownAtExit() {
  if (g_bEndAtExit.exchange(true)) return;
  // The C library keeps its exit handlers in blocks it may have to allocate: without one, the
  // start fails as for any memory run out.
  if (on_exit(&EndAtExit, nullptr) != 0) {
    g_bEndAtExit.store(false);
    throw std::bad_alloc();
  }
}

void EndProcess(int status) {
  FlushUnlessBusy(stdout);
  FlushUnlessBusy(stderr);
  // Under the address sanitizer the end still looks for leaks, as the sanitizer's own exit would.
  if (__lsan_do_leak_check) __lsan_do_leak_check();
  _exit(status);
}
