// Sound effects of any rate reach the output band-limited: a source above the output rate does
// not fold into the audible range, a raised one leaves no images, and a tone keeps its pitch
// from every rate, mono or stereo.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "support/headless_hearing.h"
#include "support/tone_measure.h"
#include "support/wav_writer.h"

namespace {

using namespace t4::platform;
using t4::test::Channel;
using t4::test::Decibels;
using t4::test::HearOneSecond;
using t4::test::ToneLevel;

// A 16-bit sound of `seconds` of a sine of `hz` at `amplitude` on every channel.
std::vector<uint8_t> Sine(uint32_t rate, int channels, double hz, double amplitude, double seconds) {
  std::vector<int> values;
  const auto frames = static_cast<int>(rate * seconds);
  for (int f = 0; f < frames; ++f) {
    const int v = static_cast<int>(std::lround(32767.0 * amplitude * std::sin(2.0 * M_PI * hz * f / rate)));
    for (int c = 0; c < channels; ++c) values.push_back(v);
  }
  const std::string pcm = t4::test::Pcm16(values);
  return {pcm.begin(), pcm.end()};
}

// Long enough for what HearOneSecond hears (the lead and a second): more would be converted and
// never heard.
constexpr double HEARD_SECONDS = 1.2;

// The most memory the process has held so far.
long PeakMemoryKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(MixerResampleTest, NothingFoldsIntoTheOutputAndNoImagesAreLeft) {
  struct Case {
    const char* name;
    uint32_t rate;
    double hz;
    double unwanted;     // where a fold or an image would be heard
    double wantedLevel;  // the tone's own level at the output (0: above the output's range)
    double mostDb;       // the unwanted level at most, against full scale
  };
  // From 8 to 96 kHz every image and fold lies 100 dB or more below full scale, low tones included;
  // the 16-bit source, not the converter, sets that floor.
  const Case cases[] = {
      {"a 30 kHz tone at 96 kHz", 96000, 30000.0, 44100.0 - 30000.0, 0.0, -100.0},
      {"a 23 kHz tone at 48 kHz", 48000, 23000.0, 44100.0 - 23000.0, 0.0, -100.0},
      {"a 40 kHz tone at 192 kHz", 192000, 40000.0, 44100.0 - 40000.0, 0.0, -100.0},
      {"a 1 kHz tone at 22.05 kHz", 22050, 1000.0, 22050.0 - 1000.0, 0.5, -100.0},
      {"a 5 kHz tone at 22.05 kHz", 22050, 5000.0, 22050.0 - 5000.0, 0.5, -100.0},
      {"an 8 kHz tone at 22.05 kHz", 22050, 8000.0, 22050.0 - 8000.0, 0.5, -100.0},
      {"a 100 Hz tone at 22.05 kHz", 22050, 100.0, 22050.0 - 100.0, 0.5, -100.0},
      {"a 3 kHz tone at 11.025 kHz", 11025, 3000.0, 11025.0 - 3000.0, 0.5, -100.0},
      {"a 150 Hz tone at 11.025 kHz", 11025, 150.0, 11025.0 - 150.0, 0.5, -100.0},
      {"a 171 Hz tone at 8 kHz", 8000, 171.0, 8000.0 - 171.0, 0.5, -100.0},
      {"a 171 Hz tone at 8 kHz, its second image", 8000, 171.0, 8000.0 + 171.0, 0.5, -100.0},
      {"a 2 kHz tone at 8 kHz", 8000, 2000.0, 8000.0 - 2000.0, 0.5, -100.0},
      {"a 120 Hz tone at 32 kHz", 32000, 120.0, 32000.0 - 120.0, 0.5, -100.0},
      // Sounds so far below the output rate that the converter's reach (a second of them) takes in
      // the level held before and after them: their images stand 50 dB below the tone.
      {"a 30 Hz tone at 100 Hz", 100, 30.0, 100.0 - 30.0, 0.5, -56.0},
      {"a 30 Hz tone at 100 Hz, its second image", 100, 30.0, 100.0 + 30.0, 0.5, -56.0},
      {"a 60 Hz tone at 150 Hz", 150, 60.0, 150.0 - 60.0, 0.5, -56.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer mixer;
    const SoundBufferId id =
        mixer.CreateBuffer(MakePcmFormat(c.rate, 16, 1), Sine(c.rate, 1, c.hz, 0.5, HEARD_SECONDS));
    ASSERT_NE(id, 0);
    mixer.Play(id, false);
    const std::vector<float> left = Channel(HearOneSecond(mixer), 2, 0);
    EXPECT_LT(Decibels(ToneLevel(left, c.unwanted, OUTPUT_RATE)), c.mostDb);
    if (c.wantedLevel > 0.0) {
      EXPECT_NEAR(ToneLevel(left, c.hz, OUTPUT_RATE), c.wantedLevel, 0.01);
    } else {
      // All that is heard of it: no more than the 16-bit source's own noise (some -101 dB).
      double energy = 0.0;
      for (float x : left) energy += static_cast<double>(x) * x;
      EXPECT_LT(Decibels(std::sqrt(2.0 * energy / static_cast<double>(left.size()))), -90.0);
    }
  }
}

TEST(MixerResampleTest, A440HzToneKeepsItsPitchFromEveryRate) {
  for (const uint32_t rate : {8000u, 11025u, 22050u, 32000u, 44100u, 48000u, 96000u, 192000u}) {
    for (const int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
      Mixer mixer;
      const SoundBufferId id = mixer.CreateBuffer(MakePcmFormat(rate, 16, static_cast<uint16_t>(channels)),
                                                  Sine(rate, channels, 440.0, 0.5, HEARD_SECONDS));
      ASSERT_NE(id, 0);
      mixer.Play(id, true);
      const std::vector<float> heard = HearOneSecond(mixer);
      for (int side = 0; side < 2; ++side) {
        const std::vector<float> one = Channel(heard, 2, side);
        EXPECT_NEAR(t4::test::TonePitch(one, OUTPUT_RATE), 440.0, 0.002);
        EXPECT_NEAR(ToneLevel(one, 440.0, OUTPUT_RATE), 0.5, 0.01);
      }
    }
  }
}

// A sound whose converted frames would take more than a buffer's memory (here 51 minutes at
// 100 Hz) is not converted when it is made, which would take that memory and a minute of the
// processor: it is converted as it plays.
TEST(MixerResampleTest, ASoundTooLongToBeConvertedWholePlaysConvertedAsItGoes) {
  Mixer mixer;
  const auto frames = static_cast<double>(MAX_BUFFER_BYTES / sizeof(int16_t) / (OUTPUT_RATE / 100) + 100);
  const std::vector<uint8_t> pcm = Sine(100, 1, 30.0, 0.5, frames / 100.0);
  const long before = PeakMemoryKib();
  BufferConversion how = BufferConversion::None;
  const SoundBufferId id = mixer.CreateBuffer(MakePcmFormat(100, 16, 1), pcm, &how);
  ASSERT_NE(id, 0);
  EXPECT_LT(PeakMemoryKib() - before, 64 * 1024);
  // Beyond the bound of one sound, which the mixer reports as it does the bound of all.
  EXPECT_EQ(how, BufferConversion::BeyondBound);
  ASSERT_TRUE(mixer.Play(id, false));
  std::vector<float> out(2 * OUTPUT_RATE);
  mixer.RenderFloat(out, 2, OUTPUT_RATE);
  const std::vector<float> left = Channel(out, 2, 0);
  // Within a decibel and a half: so far below the output's rate, frames are held before the
  // converter as they play.
  EXPECT_GT(ToneLevel(left, 30.0, OUTPUT_RATE), 0.42);
}

// A full-scale square's converted peaks ring past full scale: kept in 16 bits, they are held at it,
// never wrapped round to the other side (a step of nearly twice full scale between two samples).
TEST(MixerResampleTest, ConvertedPeaksBeyondFullScaleAreHeldAtIt) {
  Mixer mixer;
  std::vector<int> values;
  for (int f = 0; f < 11025 / 10; ++f) values.push_back(f / 20 % 2 == 0 ? 32767 : -32768);
  const std::string pcm = t4::test::Pcm16(values);
  BufferConversion how = BufferConversion::None;
  const SoundBufferId id =
      mixer.CreateBuffer(MakePcmFormat(11025, 16, 1), std::vector<uint8_t>(pcm.begin(), pcm.end()), &how);
  ASSERT_NE(id, 0);
  ASSERT_EQ(how, BufferConversion::Whole);
  ASSERT_TRUE(mixer.Play(id, false));
  std::vector<float> out(2 * OUTPUT_RATE / 10);
  mixer.RenderFloat(out, 2, OUTPUT_RATE);
  const std::vector<float> left = Channel(out, 2, 0);
  float peak = 0.0f;
  float step = 0.0f;
  for (size_t i = 1; i < left.size(); ++i) {
    peak = std::max(peak, std::abs(left[i]));
    step = std::max(step, std::abs(left[i] - left[i - 1]));
  }
  EXPECT_GE(peak, 0.999f) << "the converted square does not reach full scale";
  EXPECT_LE(peak, 1.0f);
  EXPECT_LT(step, 1.25f) << "a converted peak wrapped round";
}

// Converted sound takes no more than its bound in all: a sound that would go beyond it plays
// converted as it sounds, and the mixer says the bound was reached.
TEST(MixerResampleTest, SoundsBeyondTheBoundOnConvertedSoundAreConvertedAsTheyPlay) {
  Mixer mixer;
  // Each a little over half the bound once converted: 8-bit at 8 kHz grows 11 times.
  const auto frames = static_cast<size_t>(MAX_CONVERTED_BYTES * 6 / 10 / sizeof(int16_t) * 8000 / OUTPUT_RATE);
  std::vector<uint8_t> pcm(frames, 128 + 64);
  BufferConversion how = BufferConversion::None;
  const SoundBufferId first = mixer.CreateBuffer(MakePcmFormat(8000, 8, 1), pcm, &how);
  ASSERT_NE(first, 0);
  EXPECT_EQ(how, BufferConversion::Whole);
  const SoundBufferId second = mixer.CreateBuffer(MakePcmFormat(8000, 8, 1), pcm, &how);
  ASSERT_NE(second, 0);
  EXPECT_EQ(how, BufferConversion::BeyondBound);
  ASSERT_TRUE(mixer.Play(second, false));
  std::vector<float> out(2 * OUTPUT_RATE / 10);
  mixer.RenderFloat(out, 2, OUTPUT_RATE);
  for (size_t i = out.size() / 2; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.5f, 0.002f) << i;
}

// A looping sound goes on across its loop point as it was made: a constant one stays constant,
// with no dip where the conversion met its ends; and a restart starts at its first frame's level.
TEST(MixerResampleTest, ALoopingSoundKeepsItsLevelAcrossTheLoopPoint) {
  for (const uint32_t rate : {100u, 22050u, 96000u}) {
    SCOPED_TRACE(rate);
    Mixer mixer;
    const std::string pcm = t4::test::Pcm16(std::vector<int>(rate / 50 + 7, 16384));
    const SoundBufferId id =
        mixer.CreateBuffer(MakePcmFormat(rate, 16, 1), std::vector<uint8_t>(pcm.begin(), pcm.end()));
    ASSERT_NE(id, 0);
    for (int round = 0; round < 2; ++round) {
      mixer.Play(id, true);
      std::vector<float> out(2 * OUTPUT_RATE / 5);
      mixer.RenderFloat(out, 2, OUTPUT_RATE);
      for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.5f, 0.002f) << i;
    }
  }
}

// A looped tone of whole periods joins its end to its start as smoothly as it goes on anywhere
// else: from every rate, converted whole or as it plays, no step from one output frame to the
// next across the loop point is larger than the tone's own largest step.
TEST(MixerResampleTest, ALoopedToneStepsNoMoreAtItsLoopPointThanWithin) {
  struct Case {
    uint32_t rate;
    int period;  // source frames of one wave
    uint32_t renderRate;
    bool whole;  // the loop lasts a whole number of frames at the render's rate
  };
  const Case cases[] = {{8000, 18, OUTPUT_RATE, true},   {11025, 25, OUTPUT_RATE, true}, {22050, 50, OUTPUT_RATE, true},
                        {96000, 218, OUTPUT_RATE, true}, {22050, 50, 48000, true},       {8000, 18, OUTPUT_RATE, false},
                        {96000, 218, OUTPUT_RATE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz rendered at " << c.renderRate << " Hz"
                                    << (c.whole ? "" : ", a fraction of a frame over"));
    const double hz = static_cast<double>(c.rate) / c.period;
    // About a tenth of a second, as many waves as make a whole number of frames at the render's
    // rate too, or not.
    int waves = static_cast<int>(0.1 * hz);
    while ((static_cast<uint64_t>(waves) * static_cast<uint64_t>(c.period) * c.renderRate % c.rate == 0) != c.whole)
      ++waves;
    Mixer mixer;
    const SoundBufferId id = mixer.CreateBuffer(
        MakePcmFormat(c.rate, 16, 1), Sine(c.rate, 1, hz, 0.5, static_cast<double>(waves * c.period) / c.rate));
    ASSERT_TRUE(mixer.Play(id, true));
    // Three and a half loops.
    const auto loop = static_cast<size_t>(std::llround(static_cast<double>(waves * c.period) * c.renderRate / c.rate));
    std::vector<float> out(2 * (loop * 7 / 2));
    mixer.RenderFloat(out, 2, c.renderRate);
    const std::vector<float> left = Channel(out, 2, 0);
    const auto largestStep = [&left](size_t from, size_t to) {
      float step = 0.0f;
      for (size_t i = from + 1; i < to; ++i) step = std::max(step, std::abs(left[i] - left[i - 1]));
      return step * 32768.0f;
    };
    // Within the first play, away from its start and its end.
    const float own = largestStep(loop / 4, loop * 3 / 4);
    for (int seam = 1; seam <= 3; ++seam) {
      const size_t at = loop * static_cast<size_t>(seam);
      EXPECT_LE(largestStep(at - loop / 8, at + loop / 8), own * 1.01f + 2.0f) << "loop point " << seam;
    }
  }
}

// A voice that stops hands its resampler on to the next sound played: a sound played again after
// another gives the same as from a mixer of its own, nothing of the other sound left in it.
TEST(MixerResampleTest, ASoundPlaysTheSameAfterAnotherHasStopped) {
  const std::vector<uint8_t> low = Sine(22050, 1, 440.0, 0.5, 1.0);
  const std::vector<uint8_t> high = Sine(22050, 1, 5000.0, 0.5, 1.0);
  std::vector<float> alone(2 * 4096);
  {
    Mixer mixer;
    mixer.Play(mixer.CreateBuffer(MakePcmFormat(22050, 16, 1), high), false);
    mixer.RenderFloat(alone, 2, OUTPUT_RATE);
  }
  for (const bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "the other stopped" : "the other played to its end");
    Mixer mixer;
    const SoundBufferId other = mixer.CreateBuffer(MakePcmFormat(22050, 16, 1), low);
    const SoundBufferId sound = mixer.CreateBuffer(MakePcmFormat(22050, 16, 1), high);
    std::vector<float> out(2 * 1000);
    mixer.Play(sound, false);
    mixer.RenderFloat(out, 2, OUTPUT_RATE);
    mixer.Stop(sound);
    mixer.Play(other, false);
    out.resize(2 * (stopped ? 1000 : 2 * OUTPUT_RATE));
    mixer.RenderFloat(out, 2, OUTPUT_RATE);
    if (stopped) mixer.Stop(other);
    ASSERT_FALSE(mixer.IsPlaying(other));
    mixer.Play(sound, false);
    std::vector<float> again(alone.size());
    mixer.RenderFloat(again, 2, OUTPUT_RATE);
    EXPECT_EQ(again, alone);
  }
}

// A sound converted as it plays keeps its time: every output frame stands where it is due among
// the sound's frames, from the first (none of its start dropped) to the last (none missing at its
// end), whatever the fraction of a frame the converter's lead-in comes to.
TEST(MixerResampleTest, ASoundConvertedAsItPlaysKeepsItsFirstFractionAndItsLastFrame) {
  // Rendered at a rate of its own, every sound is converted as it plays.
  constexpr uint32_t RENDER_RATE = 44101;
  for (const uint32_t rate : {8000u, 11025u, 22050u, 32000u, 48000u, 96000u}) {
    SCOPED_TRACE(rate);
    // A tenth of a second rising steadily from a quarter of full scale to three quarters.
    const size_t frames = rate / 10;
    std::vector<int> values;
    for (size_t f = 0; f < frames; ++f)
      values.push_back(static_cast<int>(std::lround(32768.0 * (0.25 + 0.5 * static_cast<double>(f) / frames))));
    const std::string pcm = t4::test::Pcm16(values);
    Mixer mixer;
    const SoundBufferId id =
        mixer.CreateBuffer(MakePcmFormat(rate, 16, 1), std::vector<uint8_t>(pcm.begin(), pcm.end()));
    ASSERT_NE(id, 0);
    std::vector<float> out(RENDER_RATE / 5);
    // Played once the mixer renders at that rate, so that the play readies its converter.
    mixer.RenderFloat(out, 1, RENDER_RATE);
    ASSERT_TRUE(mixer.Play(id, false));
    mixer.RenderFloat(out, 1, RENDER_RATE);
    const double step = static_cast<double>(RENDER_RATE) / rate;
    size_t heard = out.size();
    while (heard > 0 && out[heard - 1] == 0.0f) --heard;
    EXPECT_EQ(heard, static_cast<size_t>(std::llround(static_cast<double>(frames) * step)));
    // Away from its ends, where the converter sees the rise start and stop, each output frame is
    // the rise at its own time: a frame's fraction late or early is some 3 to 20 steps of 16 bits.
    double worst = 0.0;
    for (size_t k = heard / 4; k < heard * 3 / 4; ++k) {
      const double due = 0.25 + 0.5 * (static_cast<double>(k) / step) / static_cast<double>(frames);
      worst = std::max(worst, std::abs(static_cast<double>(out[k]) - due));
    }
    EXPECT_LT(worst * 32768.0, 1.5) << "the output stands off its time by " << worst * frames / 0.5 << " frames";
  }
}

// A conversion asked to stop stops between pieces: however long the sound, it reads no more than a
// few pieces past the ask, the prepared sound says it was stopped, and no buffer is made of it.
TEST(MixerResampleTest, AStoppedConversionConvertsNothingMoreAndMakesNoBuffer) {
  // A minute at 22.05 kHz: some 320 pieces of the converter.
  const size_t frames = 22050 * 60;
  for (const int asks : {1, 2, 20}) {
    SCOPED_TRACE(testing::Message() << "stopped at ask " << asks);
    size_t read = 0;
    int asked = 0;
    const auto reader = [&read](size_t, size_t count, float* out) {
      read += count;
      std::fill_n(out, count, 0.25f);
    };
    const auto stop = [&asked, asks] { return ++asked >= asks; };
    EXPECT_FALSE(ConvertSound(reader, frames, 1, 22050, OUTPUT_RATE, stop).has_value());
    EXPECT_EQ(asked, asks) << "asked again after it said to stop";
    EXPECT_LE(read, static_cast<size_t>(asks) * 4096) << "read on after the stop";

    Mixer mixer;
    const std::string pcm = t4::test::Pcm16(std::vector<int>(frames, 8192));
    const auto prepared =
        mixer.Prepare(MakePcmFormat(22050, 16, 1), std::span(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size()));
    ASSERT_NE(prepared, nullptr);
    asked = 0;
    Mixer::Convert(*prepared, stop);
    EXPECT_TRUE(prepared->stopped);
    EXPECT_FALSE(prepared->refused);
    EXPECT_EQ(asked, asks);
    BufferConversion how = BufferConversion::None;
    EXPECT_EQ(mixer.CreateBuffer(prepared, &how), 0);
    EXPECT_EQ(mixer.BufferCount(), 0);
  }
  // Never asked to stop, the same sound is converted whole.
  Mixer mixer;
  const std::string pcm = t4::test::Pcm16(std::vector<int>(frames, 8192));
  const auto prepared =
      mixer.Prepare(MakePcmFormat(22050, 16, 1), std::span(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size()));
  ASSERT_NE(prepared, nullptr);
  int asked = 0;
  Mixer::Convert(*prepared, [&asked] {
    ++asked;
    return false;
  });
  EXPECT_FALSE(prepared->stopped);
  EXPECT_GT(asked, 100) << "not asked between pieces";
  BufferConversion how = BufferConversion::None;
  EXPECT_NE(mixer.CreateBuffer(prepared, &how), 0);
  EXPECT_EQ(how, BufferConversion::Whole);
}

// At the device's rate a play of a sound of any rate takes no converter and no memory, on the first
// play of a voice as on a restart, and neither does mixing it.
TEST(MixerResampleTest, PlayingAndMixingASoundOfAnyRateAllocatesNothing) {
  Mixer mixer;
  std::vector<SoundBufferId> ids;
  for (const uint32_t rate : {11025u, 22050u, 48000u, 96000u}) {
    const SoundBufferId id = mixer.CreateBuffer(MakePcmFormat(rate, 16, 1), Sine(rate, 1, 440.0, 0.5, 0.05));
    ids.push_back(id);
    ids.push_back(mixer.DuplicateBuffer(id));
  }
  std::vector<float> out(2 * 1024);
  mixer.RenderFloat(out, 2, OUTPUT_RATE);
  const size_t before = mallinfo2().uordblks;
  for (int round = 0; round < 2; ++round) {
    for (const SoundBufferId id : ids) ASSERT_TRUE(mixer.Play(id, round == 0));
    mixer.RenderFloat(out, 2, OUTPUT_RATE);
  }
  EXPECT_EQ(mallinfo2().uordblks, before);
}

}  // namespace
