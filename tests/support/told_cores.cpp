#include "support/told_cores.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// 0: the real cores.
std::atomic<int> g_toldCores{0};

}  // namespace

namespace t4::test {

ToldCores::ToldCores(int count) : m_saved(g_toldCores.exchange(count)) {}
ToldCores::~ToldCores() { g_toldCores = m_saved; }

}  // namespace t4::test

// Defined in the program, it answers the program's own calls and its libraries'. The real answer
// comes from the kernel directly, as the C library's does: no allocation, so it holds where a test
// fails them.
extern "C" int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) noexcept {
  const int told = g_toldCores.load();
  if (told > 0) {
    CPU_ZERO_S(size, set);
    for (int i = 0; i < told; ++i) CPU_SET_S(i, size, set);
    return 0;
  }
  const long written = syscall(SYS_sched_getaffinity, pid, size, set);
  if (written < 0) return -1;
  std::memset(reinterpret_cast<char*>(set) + written, 0, size - static_cast<size_t>(written));
  return 0;
}
