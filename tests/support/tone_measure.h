// Measures of rendered sound for the tests: the level of one frequency, the pitch of a tone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace t4::test {

// One channel of interleaved frames.
inline std::vector<float> Channel(std::span<const float> frames, int channels, int channel) {
  std::vector<float> out;
  for (size_t i = static_cast<size_t>(channel); i < frames.size(); i += static_cast<size_t>(channels)) {
    out.push_back(frames[i]);
  }
  return out;
}

// The amplitude of the `hz` component of `samples` at `rate` (Goertzel): a sine of amplitude A
// that fits a whole number of cycles in the samples gives A.
inline double ToneLevel(std::span<const float> samples, double hz, double rate) {
  const double w = 2.0 * M_PI * hz / rate;
  const double coefficient = 2.0 * std::cos(w);
  double s1 = 0.0;
  double s2 = 0.0;
  for (float x : samples) {
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double re = s1 - s2 * std::cos(w);
  const double im = s2 * std::sin(w);
  return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(samples.size());
}

inline double Decibels(double level) { return 20.0 * std::log10(std::max(level, 1e-12)); }

// The pitch of a tone, from the times of its first and last rising zero crossing (each placed
// between its two samples).
inline double TonePitch(std::span<const float> samples, double rate) {
  double first = -1.0;
  double last = -1.0;
  int cycles = -1;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
      const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
      if (first < 0.0) first = at;
      last = at;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}

}  // namespace t4::test
