#pragma once

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace t4::test {

// How many times longer than on a machine to itself the waits of a test may take. A deadline ends
// a wait for what never comes; it does not time the machine. A test run at a lower priority
// (nice N) gets about 1/1.25^N of a core beside one busy process of normal priority (the
// scheduler's weights), so it stretches its deadlines by that much: about 70 times at nice 19,
// where a single wait of two minutes still ends within the program tests' time limit of four
// hours. The end-to-end scripts do the same (e2e_wait.sh).
inline int Patience() {
  errno = 0;
  const int niceness = getpriority(PRIO_PROCESS, 0);
  if (errno != 0 || niceness <= 0) return 1;
  return static_cast<int>(std::lround(std::pow(1.25, std::min(niceness, 19))));
}

// Looks at `done` every `stepMs` milliseconds for at most `seconds`, stretched by Patience(); true
// when it came true.
template <typename F>
bool WaitFor(int seconds, int stepMs, F done) {
  for (int i = 0; i < seconds * (1000 / stepMs) * Patience(); ++i) {
    if (done()) return true;
    usleep(static_cast<useconds_t>(stepMs) * 1000);
  }
  return done();
}

// Keeps this thread busy for `microseconds`: a short delay that still ends on time on a busy
// machine, where each yield gives up a whole time slice (about 3 ms, 100 ms at nice 19). It lets
// no other thread run on this core meanwhile.
inline void SpinFor(int microseconds) {
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
  };
  const long long until = now() + microseconds;
  while (now() < until) {
  }
}

}  // namespace t4::test
