// Real time for the helpers of the end-to-end tests, which wait on a program beside them.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <ctime>

namespace t4::test {

// Milliseconds on the monotonic clock.
inline int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

inline void SleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

}  // namespace t4::test
