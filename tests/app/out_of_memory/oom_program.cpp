// The program as main runs it, with the heap limited as a full one is: T4_HEAP_LIMIT="THREAD:N"
// stops the heap's growth, on every thread, at the Nth allocation of the thread named THREAD
// (support/failing_allocation.h), counted from the end of start-up (the threads start-up leaves
// behind, which carry the main thread's name, have done their work by then); T4_THREAD_FAILS
// ="THREAD:N" instead makes every allocation of that thread fail from its Nth on, while the others
// have memory as before. At its end it says on stderr how many allocations were counted, how many
// of them on its main thread (the window thread), and how many were refused.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "app/test_program_main.h"
#include "audio/midi_output.h"
#include "support/failing_allocation.h"

namespace {

std::string g_thread;
uint64_t g_after = 0;

// The soundfont begins to load before start-up, on a thread that carries the main thread's name;
// a busy machine can leave it loading past the start's end. It is waited for before the count
// begins, so that the count is the run's own work and the same in every run.
void LimitTheHeap() {
  g_MidiOutput.FinishPreload();
  t4::test::LimitHeap(g_thread.c_str(), g_after);
}
void FailTheThread() {
  g_MidiOutput.FinishPreload();
  t4::test::FailAllocations(g_thread.c_str(), 1, g_after - 1);
}

// Said once, whether the program returns or, leaving a thread that never ended, ends the process
// itself: a busy machine can keep the game thread past its time to end.
void SayCounts() {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "oom program: %llu allocations counted, %llu here, %llu refused\n",
               static_cast<unsigned long long>(t4::test::AllocationsCounted()),
               static_cast<unsigned long long>(t4::test::AllocationsCountedHere()),
               static_cast<unsigned long long>(t4::test::AllocationsFailed()));
}

}  // namespace

int main(int argc, char** argv) {
  RUNOPTIONS options;
  if (const int status = t4::test::ReadProgramCommandLine(argc, argv, "oom program", options)) return status;
  if (const char* limit = std::getenv("T4_HEAP_LIMIT")) {
    if (!t4::test::ReadThreadCount(limit, g_thread, g_after)) return 2;
    options.lpfnStarted = &LimitTheHeap;
  } else if (const char* fails = std::getenv("T4_THREAD_FAILS")) {
    if (!t4::test::ReadThreadCount(fails, g_thread, g_after) || g_after == 0) return 2;
    options.lpfnStarted = &FailTheThread;
  }
  options.lpfnEnding = &SayCounts;
  const int status = RunProgram(options);
  SayCounts();
  return status;
}
