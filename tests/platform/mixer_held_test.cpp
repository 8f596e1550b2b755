// A render that does not return (a stream stuck in its Mix, on the audio thread) holds the mixer's
// lock: no other caller may wait on it for ever, and the mixer works again once it returns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "hanging_stream.h"
#include "platform/audio/mixer.h"

namespace {

using t4::platform::MakePcmFormat;
using t4::platform::Mixer;
using t4::platform::SoundBufferId;

TEST(MixerHeldTest, ARenderThatDoesNotReturnHoldsNoOtherCallerForEver) {
  Mixer mixer;
  const std::vector<uint8_t> pcm(100, 200);
  const SoundBufferId id = mixer.CreateBuffer(MakePcmFormat(22050, 8, 1), pcm);
  ASSERT_NE(id, 0);
  auto stream = std::make_shared<t4::test::HangingStream>();
  ASSERT_TRUE(mixer.AddStream(stream));
  std::thread device([&] {
    std::vector<uint8_t> out(256);
    mixer.Render(out);
  });
  ASSERT_TRUE(stream->WaitEntered(60000)) << "the render never reached the stream";
  // The first gives up after its bound; from then on the mixer is known held and every one gives
  // up at once (a hang here is the fault).
  struct Case {
    const char* what;
    std::function<bool()> gaveUp;
  };
  const std::vector<Case> cases = {
      {"Play", [&] { return !mixer.Play(id, false); }},
      {"Stop", [&] { return !mixer.Stop(id); }},
      {"SetVolume", [&] { return !mixer.SetVolume(id, -100); }},
      {"GetVolume", [&] { return !mixer.GetVolume(id).has_value(); }},
      {"IsPlaying", [&] { return !mixer.IsPlaying(id); }},
      {"CreateBuffer", [&] { return mixer.CreateBuffer(MakePcmFormat(22050, 8, 1), pcm) == 0; }},
      {"DuplicateBuffer", [&] { return mixer.DuplicateBuffer(id) == 0; }},
      {"AddStream", [&] { return !mixer.AddStream(std::make_shared<t4::test::HangingStream>()); }},
      {"SetFormat", [&] { return !mixer.SetFormat(MakePcmFormat(44100, 16, 2)); }},
      {"RemoveStream",
       [&] {
         mixer.RemoveStream(stream.get());
         return true;
       }},
      {"ReleaseBuffer",
       [&] {
         mixer.ReleaseBuffer(id);
         return true;
       }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.gaveUp()) << c.what;
    EXPECT_TRUE(mixer.Held()) << c.what;
  }
  // Once the render returns, nothing was lost: the buffer plays, the stream is still mixed.
  stream->Release();
  device.join();
  EXPECT_TRUE(mixer.Play(id, false));
  EXPECT_FALSE(mixer.Held());
  std::vector<uint8_t> out(16);
  mixer.Render(out);
  EXPECT_EQ(stream->Calls(), 2);
  EXPECT_EQ(out[0], 200);
}

}  // namespace
