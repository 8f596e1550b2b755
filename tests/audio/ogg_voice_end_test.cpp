// A song played once sounds every frame its stream holds, up to the last one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ogg/ogg_voice.h"
#include "support/ogg_writer.h"
#include "support/temp_dir.h"

namespace {

namespace t4p = t4::platform;

// Output frames the voice gives, pulled one at a time at the song's own rate, before it ends.
int FramesPlayed(t4p::OggVoice& voice, uint32_t rate) {
  int frames = 0;
  float out[2];
  while (voice.IsPlaying() && frames < 1000000) {
    out[0] = out[1] = 0.0f;
    voice.Mix(out, 2, rate);
    if (voice.IsPlaying()) ++frames;
  }
  return frames;
}

// The next `frames` stereo frames the voice gives at `rate` (fewer when it ends first).
std::vector<float> Heard(t4p::OggVoice& voice, uint32_t rate, size_t frames) {
  std::vector<float> heard;
  float out[2];
  while (voice.IsPlaying() && heard.size() < 2 * frames) {
    out[0] = out[1] = 0.0f;
    voice.Mix(out, 2, rate);
    if (voice.IsPlaying()) heard.insert(heard.end(), out, out + 2);
  }
  return heard;
}

TEST(OggVoiceEnd, EveryFrameOfTheStreamIsPlayed) {
  struct Case {
    uint32_t frames;
    int channels;
    int32_t loops;
  };
  const Case cases[] = {{1000, 1, 0}, {4097, 2, 0}, {300, 1, 1}, {300, 2, 2}};
  t4::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " channels, loops " << c.loops);
    const auto file = dir.WriteFile("song.ogg", t4::test::MakeOggSine(22050, c.channels, c.frames, 300.0, 0.5));
    t4p::OggVoice voice;
    ASSERT_EQ(voice.Load(file.string().c_str()), t4p::OggLoad::Ok);
    voice.SetLoopCount(c.loops);
    voice.Play();
    EXPECT_EQ(FramesPlayed(voice, 22050), static_cast<int>(c.frames) * (c.loops + 1));
  }
}

// A cut song plays up to its cut, and looped, on every pass, not on the first one only. Thirty
// seconds: a song of that length is one where the decoder's own seek back to the start, which
// searches the pages for sample positions, loses its way once the cut page is mended.
TEST(OggVoiceEnd, ACutSongPlaysItsWholePartOnEveryLoop) {
  const std::string song = t4::test::MakeOggSine(44100, 2, 30 * 44100, 300.0, 0.5);
  t4p::OggVoice voice;
  const std::string cut = song.substr(0, song.size() - 100);
  ASSERT_EQ(voice.LoadBytes(std::vector<uint8_t>(cut.begin(), cut.end())), t4p::OggLoad::Ok);
  EXPECT_EQ(voice.Damage(), t4p::OggDamage::Cut);
  // Heard at a quarter of the song's rate, to keep the count of frames small.
  voice.Play();
  const int once = FramesPlayed(voice, 11025);
  EXPECT_GT(once, 29 * 11025);
  voice.SetLoopCount(1);
  voice.Play();
  EXPECT_NEAR(FramesPlayed(voice, 11025), 2 * once, 1);
}

// A whole song of several pages, looped, starts again at its first frame on every pass; Play in its
// middle, or after a Stop, starts it over from there too.
TEST(OggVoiceEnd, EveryPassOfAWholeSongIsTheSame) {
  constexpr uint32_t RATE = 22050;
  constexpr size_t FRAMES = 3 * RATE;
  const std::string song = t4::test::MakeOggSine(RATE, 2, FRAMES, 300.0, 0.5);
  t4p::OggVoice voice;
  ASSERT_EQ(voice.LoadBytes(std::vector<uint8_t>(song.begin(), song.end())), t4p::OggLoad::Ok);
  EXPECT_EQ(voice.Damage(), t4p::OggDamage::None);
  voice.SetLoopCount(2);
  voice.Play();
  const std::vector<float> heard = Heard(voice, RATE, 4 * FRAMES);
  ASSERT_EQ(heard.size(), 3 * 2 * FRAMES);
  const auto pass = [&](size_t n) { return heard.begin() + static_cast<ptrdiff_t>(n * 2 * FRAMES); };
  EXPECT_TRUE(std::equal(pass(0), pass(1), pass(1)));
  EXPECT_TRUE(std::equal(pass(0), pass(1), pass(2)));
  const std::vector<float> start(pass(0), pass(0) + 2 * 1000);
  voice.Play();
  Heard(voice, RATE, FRAMES / 2);
  voice.Play();
  EXPECT_EQ(Heard(voice, RATE, 1000), start);
  Heard(voice, RATE, FRAMES / 3);
  voice.Stop();
  voice.Play();
  EXPECT_EQ(Heard(voice, RATE, 1000), start);
}

}  // namespace
