// The processors a test may run on, for a test that sizes its work by the machine.
#pragma once

#include <sched.h>
#include <unistd.h>

namespace t4::test {

// The cores this process may be scheduled on (taskset, a container's cpuset), not the machine's:
// work sized by the machine's count on two allowed cores of a large machine starves itself.
inline int UsableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace t4::test
