// A music stream whose Mix does not return until the test lets it, as a song whose decoding
// hangs; after that it mixes nothing and only counts its calls.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/audio/mixer.h"

namespace t4::test {

class HangingStream final : public t4::platform::MixerStream {
 public:
  void Mix(std::span<float>, int, uint32_t) override {
    std::unique_lock lock(m_mutex);
    ++m_nCalls;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_bReleased; });
  }
  // Whether a Mix has begun within `ms` milliseconds.
  bool WaitEntered(int ms) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_nCalls > 0; });
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_bReleased = true;
    m_cv.notify_all();
  }
  int Calls() {
    std::lock_guard lock(m_mutex);
    return m_nCalls;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_nCalls = 0;
  bool m_bReleased = false;
};

}  // namespace t4::test
