// Where a song's link at another rate than the mixer's starts, the mixer's thread takes a converter
// made ahead for it: making one there would hold up the output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ogg/ogg_voice.h"
#include "synthetic_vorbis.h"

namespace ogg_voice_converters_test {

namespace t4p = t4::platform;

// Waits (a few seconds at most) for the voice's helper to have made afresh what the last buffer
// used: in play it has a buffer's time, some 10-25 ms, where it needs well under one.
bool WaitForConverters(const t4p::OggVoice& voice) {
  for (int waits = 0; waits < 50000; ++waits) {
    if (voice.ConvertersReady()) return true;
    usleep(100);
  }
  return false;
}

// Through a song of twelve links at three rates other than the mixer's, and round its loop, every
// link starts with a converter made ahead; after the mixer's rate changes under the song, the link
// it is in starts again with one made there (none could be made for a rate no one knew), and every
// later link with one made ahead for the new rate.
TEST(OggVoiceConverters, TheMixingThreadTakesEveryLinksConverterReady) {
  constexpr uint32_t RATES[] = {22050, 32000, 48000};
  constexpr uint32_t LINK_FRAMES = 1500;
  constexpr size_t LINKS = 12;
  std::string song;
  double passFrames = 0.0;  // at 44100 Hz
  for (size_t i = 0; i < LINKS; ++i) {
    const uint32_t rate = RATES[i % 3];
    song += t4::test::MakeOggSine(rate, 1, LINK_FRAMES, 441.0, 0.5, nullptr, static_cast<int>(i + 1));
    passFrames += LINK_FRAMES * 44100.0 / rate;
  }
  struct Case {
    const char* name;
    size_t changeAt;  // the buffer from which the mixer renders at 44800 Hz rather than 44100 Hz
    uint64_t mostMadeMixing;
  };
  const Case cases[] = {
      {"at one rate throughout", SIZE_MAX, 0},
      {"the mixer's rate changing in the second pass", 60, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t4p::OggVoice voice;
    ASSERT_EQ(voice.LoadBytes(std::vector<uint8_t>(song.begin(), song.end())), t4p::OggLoad::Ok);
    voice.SetLoopCount(1);
    voice.Play();
    std::vector<float> buffer(2 * 512);
    size_t buffers = 0;
    double seconds = 0.0;
    for (; voice.IsPlaying() && buffers < 1000; ++buffers) {
      ASSERT_TRUE(WaitForConverters(voice)) << "buffer " << buffers;
      const uint32_t rate = buffers < c.changeAt ? 44100 : 44800;
      voice.Mix(buffer, 2, rate);
      seconds += 512.0 / rate;
      if (buffers < c.changeAt) {
        ASSERT_EQ(voice.ConvertersMadeMixing(), 0u) << "buffer " << buffers;
      }
    }
    EXPECT_LE(voice.ConvertersMadeMixing(), c.mostMadeMixing);
    // Both passes were heard, each link whole.
    EXPECT_NEAR(seconds, 2 * passFrames / 44100.0, 0.03);
  }
}

}  // namespace ogg_voice_converters_test
