// What a listener hears of a mixer through the headless device, for the sound tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_output.h"

namespace t4::test {

// One second of the output at 44.1 kHz stereo, from 0.1 s into what the mixer plays on, so that
// every converter has settled.
inline std::vector<float> HearOneSecond(t4::platform::Mixer& mixer) {
  using t4::platform::OUTPUT_RATE;
  t4::platform::HeadlessAudioOutput output;
  EXPECT_TRUE(output.Open(mixer));
  std::vector<float> lead(2 * OUTPUT_RATE / 10);
  output.RenderFloat(lead, 2, OUTPUT_RATE);
  std::vector<float> heard(2 * OUTPUT_RATE);
  output.RenderFloat(heard, 2, OUTPUT_RATE);
  return heard;
}

}  // namespace t4::test
