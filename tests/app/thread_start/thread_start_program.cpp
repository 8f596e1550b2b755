// The program as main runs it, with the system refusing one thread for want of memory:
// T4_THREAD_START_FAILS="THREAD" makes every start of the thread named THREAD fail with ENOMEM
// (":EAGAIN" at the end: with EAGAIN), from the very start. T4_THREAD_FAILS="THREAD:N" makes every
// allocation of the thread named THREAD fail from its Nth on, counted from the program's start.
// At its end it says on stderr how many starts and allocations were refused.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/program.h"
#include "support/failing_allocation.h"
#include "support/failing_thread_start.h"

namespace {

std::string g_thread;
uint64_t g_after = 0;

void FailTheThread() { t4::test::FailAllocations(g_thread.c_str(), 1, g_after - 1); }

}  // namespace

int main(int argc, char** argv) {
  RUNOPTIONS options;
  std::string error;
  if (!ParseRunOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "thread start program: %s\n", error.c_str());
    return 2;
  }
  if (!options.strProjectDir.empty() && chdir(options.strProjectDir.c_str()) != 0) return 1;
  if (const char* refused = std::getenv("T4_THREAD_START_FAILS")) {
    const std::string name = refused;
    const size_t colon = name.rfind(':');
    const bool again = colon != std::string::npos && name.compare(colon + 1, std::string::npos, "EAGAIN") == 0;
    t4::test::FailThreadStarts(name.substr(0, again ? colon : name.size()).c_str(), again ? EAGAIN : ENOMEM);
  }
  if (const char* fails = std::getenv("T4_THREAD_FAILS")) {
    const char* colon = std::strrchr(fails, ':');
    if (!colon) return 2;
    g_thread.assign(fails, colon);
    g_after = std::strtoull(colon + 1, nullptr, 10);
    if (g_after == 0) return 2;
    FailTheThread();
  }
  const int status = RunProgram(options);
  std::fprintf(stderr, "thread start program: %u starts refused, %llu allocations refused\n",
               t4::test::ThreadStartsRefused(), static_cast<unsigned long long>(t4::test::AllocationsFailed()));
  return status;
}
