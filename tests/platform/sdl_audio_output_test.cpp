// The sound device stopped with a bound: a mix that does not return (a stream stuck in its Mix on
// the device's thread) must not hold the stopping thread for ever. SDL's dummy driver pulls the
// mix on a thread of its own in real time, as a sound card's does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "hanging_stream.h"
#include "platform/audio/audio_output.h"
#include "platform/clock.h"
#include "support/scoped_env.h"

namespace {

using t4::platform::Mixer;
using t4::platform::SdlAudioOutput;

class SdlAudioOutputStop : public ::testing::Test {
 protected:
  t4::test::ScopedEnv m_Driver{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(SdlAudioOutputStop, AMixThatDoesNotReturnFailsTheStopWithinItsBound) {
  Mixer mixer;
  auto stream = std::make_shared<t4::test::HangingStream>();
  ASSERT_TRUE(mixer.AddStream(stream));
  SdlAudioOutput output;
  ASSERT_TRUE(output.Open(mixer));
  ASSERT_TRUE(stream->WaitEntered(60000)) << "the device never mixed";
  EXPECT_FALSE(output.StopWithin(50));
  // Once the mix returns the stop completes, and the device mixes no more.
  stream->Release();
  EXPECT_TRUE(output.StopWithin(60000));
  const int calls = stream->Calls();
  t4::platform::SleepReal(200);
  EXPECT_EQ(stream->Calls(), calls);
  output.Close();
}

TEST_F(SdlAudioOutputStop, AStopLeavesADeviceThatCanBeClosedAndOpenedAgain) {
  Mixer mixer;
  auto stream = std::make_shared<t4::test::HangingStream>();
  stream->Release();
  ASSERT_TRUE(mixer.AddStream(stream));
  SdlAudioOutput output;
  ASSERT_TRUE(output.Open(mixer));
  ASSERT_TRUE(stream->WaitEntered(60000)) << "the device never mixed";
  EXPECT_TRUE(output.StopWithin(60000));
  output.Close();
  // A new open mixes again.
  const int calls = stream->Calls();
  ASSERT_TRUE(output.Open(mixer));
  for (int i = 0; i < 6000 && stream->Calls() == calls; ++i) t4::platform::SleepReal(10);
  EXPECT_GT(stream->Calls(), calls);
  output.Close();
}

}  // namespace
