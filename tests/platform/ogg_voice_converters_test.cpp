// Where a song's link at another rate than the mixer's starts, the mixer's thread takes a converter
// made ahead for it: making one there would hold up the output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ogg/ogg_voice.h"
#include "support/ogg_writer.h"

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

// Whether none of the process's threads bears `name`, waiting a second at most: a thread just
// joined may still be listed for a moment.
bool NoThreadNamed(const std::string& name) {
  for (int waits = 0; waits < 1000; ++waits) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::string comm;
      std::getline(std::ifstream(task.path() / "comm"), comm);
      count += comm == name;
    }
    if (count == 0) return true;
    usleep(1000);
  }
  return false;
}

// A voice deleted at any moment of its helper's work (the mixer's rate changing at every buffer
// keeps it busy), after plays and stops from another thread than the mixing one: nothing of the
// helper is left running, and the sanitizer builds see no converter used by two threads at once nor
// after it is gone.
TEST(OggVoiceConverters, NothingOfTheHelperOutlivesItsVoice) {
  std::string song;
  for (const uint32_t rate : {22050u, 32000u, 48000u, 11025u})
    song += t4::test::MakeOggSine(rate, 2, 600, 441.0, 0.5, nullptr, static_cast<int>(rate));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    auto voice = std::make_unique<t4p::OggVoice>();
    ASSERT_EQ(voice->LoadBytes(std::vector<uint8_t>(song.begin(), song.end())), t4p::OggLoad::Ok);
    voice->SetLoopCount(t4p::OGG_LOOP_FOREVER);
    voice->Play();
    std::atomic<bool> enough = false;
    std::thread mixing([&] {
      std::vector<float> buffer(2 * 256);
      for (int n = 0; n < 8 || !enough; ++n) voice->Mix(buffer, 2, n % 2 == 0 ? 44100 : 47250);
    });
    for (int again = 0; again < round % 4; ++again) {
      voice->Stop();
      voice->Play();
    }
    enough = true;
    mixing.join();
    voice.reset();
    EXPECT_TRUE(NoThreadNamed("t4 ogg ready"));
  }
}

}  // namespace ogg_voice_converters_test
