// The effects of the benchmarks that play many at once: a stage whose characters each play a
// sound of their own.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace t4::bench {

// How many effects play at once.
constexpr int MANY_EFFECTS_COUNT = 64;

// Effect `index`'s 16-bit mono PCM at `rate`: eight seconds of a tone of its own.
inline std::vector<uint8_t> ManyEffectsPcm(int index, uint32_t rate) {
  std::vector<uint8_t> pcm;
  const double hz = 200.0 + 37.0 * index;
  for (uint32_t f = 0; f < 8 * rate; ++f) {
    const auto v = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * hz * f / rate));
    pcm.push_back(static_cast<uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return pcm;
}

}  // namespace t4::bench
