// Opening a song reads and checks all its headers: it happens outside the voice's lock, so that
// the mixer, which takes that lock for every buffer it pulls, goes on meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ogg/ogg_voice.h"
#include "support/ogg_writer.h"
#include "support/patience.h"

namespace ogg_voice_lock_test {

namespace t4p = t4::platform;

TEST(OggVoiceLock, TheMixerPullsTheSongWhilePlayOpensItAgain) {
  const std::string song = t4::test::MakeOggSine(22050, 2, 22050, 440.0, 0.5);
  t4p::OggVoice voice;
  ASSERT_EQ(voice.LoadBytes(std::vector<uint8_t>(song.begin(), song.end())), t4p::OggLoad::Ok);
  voice.Play();
  std::atomic<bool> mixed = false;
  bool mixedDuringOpen = false;
  std::thread mixer;
  voice.SetOpenHook([&] {
    mixer = std::thread([&] {
      std::vector<float> out(2 * 512);
      voice.Mix(out, 2, 22050);
      mixed = true;
    });
    mixedDuringOpen = t4::test::WaitFor(10, 1, [&] { return mixed.load(); });
  });
  voice.Play();
  mixer.join();
  EXPECT_TRUE(mixedDuringOpen) << "the mixer waited for Play to open the song";
  EXPECT_TRUE(voice.IsPlaying());
}

}  // namespace ogg_voice_lock_test
