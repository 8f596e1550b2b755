// The program as main runs it, with the system refusing one thread for want of memory:
// T4_THREAD_START_FAILS="THREAD" makes every start of the thread named THREAD fail with ENOMEM
// (":EAGAIN" at the end: with EAGAIN), from the very start. T4_THREAD_FAILS="THREAD:N" makes every
// allocation of the thread named THREAD fail from its Nth on, counted from the program's start;
// T4_THREAD_FAILS_ONCE="THREAD:N" makes its Nth allocation alone fail. T4_BOX_RUNS_OUT="WORDS"
// makes the box whose text holds WORDS run out of memory as it is shown, as one whose picture cannot
// be had does; the other boxes are shown as usual.
// At its end it says on stderr how many threads of the sound load still run, and how many starts
// and allocations were refused.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "app/program.h"
#include "app/test_program_main.h"
#include "core/message_box.h"
#include "support/failing_allocation.h"
#include "support/failing_thread_start.h"

namespace {

std::string g_thread;
uint64_t g_after = 0;

uint64_t g_failures = UINT64_MAX;

void FailTheThread() { t4::test::FailAllocations(g_thread.c_str(), 1, g_after - 1, g_failures); }

const char* g_lpBoxWords = nullptr;

bool BoxRunsOut(const char* text, const char*, UINT, int*) {
  if (std::string(text).find(g_lpBoxWords) != std::string::npos) throw std::bad_alloc();
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  RUNOPTIONS options;
  if (const int status = t4::test::ReadProgramCommandLine(argc, argv, "thread start program", options)) return status;
  if (const char* refused = std::getenv("T4_THREAD_START_FAILS")) {
    const std::string name = refused;
    const size_t colon = name.rfind(':');
    const bool again = colon != std::string::npos && name.compare(colon + 1, std::string::npos, "EAGAIN") == 0;
    t4::test::FailThreadStarts(name.substr(0, again ? colon : name.size()).c_str(), again ? EAGAIN : ENOMEM);
  }
  const char* once = std::getenv("T4_THREAD_FAILS_ONCE");
  if (const char* fails = once ? once : std::getenv("T4_THREAD_FAILS")) {
    if (!t4::test::ReadThreadCount(fails, g_thread, g_after) || g_after == 0) return 2;
    if (once) g_failures = 1;
    FailTheThread();
  }
  if ((g_lpBoxWords = std::getenv("T4_BOX_RUNS_OUT"))) SetFullScreenMessageBoxHook(&BoxRunsOut);
  const int status = RunProgram(options);
  // What the start left running of the sound load, which is ended before the program goes on.
  int soundLoads = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "t4 sound load") ++soundLoads;
  }
  std::fprintf(stderr, "thread start program: %d sound load threads running\n", soundLoads);
  std::fprintf(stderr, "thread start program: %u starts refused, %llu allocations refused\n",
               t4::test::ThreadStartsRefused(), static_cast<unsigned long long>(t4::test::AllocationsFailed()));
  return status;
}
