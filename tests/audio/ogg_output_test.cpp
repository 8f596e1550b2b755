// A song of any rate and channel count reaches the output band-limited and in stereo: nothing of a
// source above the output rate folds into the audible range, a raised one leaves no images, a tone
// keeps its pitch from every rate, and each channel of a song of three to eight is heard on its
// side of the stereo output by its place in the Vorbis channel order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/ogg/ogg_voice.h"
#include "support/headless_hearing.h"
#include "support/ogg_writer.h"
#include "support/tone_measure.h"

namespace ogg_output_test {

namespace t4p = t4::platform;
using t4::test::Channel;
using t4::test::Decibels;
using t4::test::ToneLevel;

// One second of the song at 44.1 kHz stereo through the mixer and the headless device, from 0.1 s
// into it on.
std::vector<float> HearOneSecond(const std::string& song) {
  auto voice = std::make_shared<t4p::OggVoice>();
  EXPECT_EQ(voice->LoadBytes(std::vector<uint8_t>(song.begin(), song.end())), t4p::OggLoad::Ok);
  voice->SetLoopCount(t4p::OGG_LOOP_FOREVER);
  voice->Play();
  t4p::Mixer mixer;
  mixer.AddStream(voice);
  return t4::test::HearOneSecond(mixer);
}

TEST(OggOutput, NothingFoldsIntoTheOutputAndNoImagesAreLeft) {
  struct Case {
    const char* name;
    uint32_t rate;
    double hz;
    double unwanted;  // where a fold or an image would be heard
    double mostDb;    // its level at most, against full scale
  };
  const Case cases[] = {
      {"a 30 kHz tone at 96 kHz", 96000, 30000.0, 44100.0 - 30000.0, -60.0},
      {"a 1 kHz tone at 22.05 kHz", 22050, 1000.0, 22050.0 - 1000.0, -50.0},
      {"a 7 kHz tone at 22.05 kHz", 22050, 7000.0, 22050.0 - 7000.0, -50.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> heard = HearOneSecond(t4::test::MakeOggSines(c.rate, 2 * c.rate, c.hz, {0.5, 0.5}));
    for (int side = 0; side < 2; ++side) {
      EXPECT_LT(Decibels(ToneLevel(Channel(heard, 2, side), c.unwanted, t4p::OUTPUT_RATE)), c.mostDb);
    }
  }
}

TEST(OggOutput, A440HzToneKeepsItsPitchFromEveryRate) {
  for (const uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u, 96000u, 192000u}) {
    for (const int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
      const std::vector<float> heard = HearOneSecond(t4::test::MakeOggSine(rate, channels, 2 * rate, 440.0, 0.5));
      for (int side = 0; side < 2; ++side) {
        const std::vector<float> one = Channel(heard, 2, side);
        EXPECT_NEAR(t4::test::TonePitch(one, t4p::OUTPUT_RATE), 440.0, 0.03);
        EXPECT_NEAR(ToneLevel(one, 440.0, t4p::OUTPUT_RATE), 0.5, 0.02);
      }
    }
  }
}

TEST(OggOutput, EveryChannelIsHeardOnItsSide) {
  // Per channel, in the file's order: heard on the left (L), the right (R), both alike (B), or
  // not at all (-, the low-frequency channel).
  const char* const PLACES[] = {"LBR", "LRLR", "LBRLR", "LBRLR-", "LBRLRB-", "LBRLRLR-"};
  for (int channels = 3; channels <= 8; ++channels) {
    const std::string places = PLACES[channels - 3];
    for (int tone = 0; tone < channels; ++tone) {
      SCOPED_TRACE(testing::Message() << channels << " channels, the tone on channel " << tone);
      std::vector<double> amplitudes(static_cast<size_t>(channels), 0.0);
      amplitudes[static_cast<size_t>(tone)] = 0.5;
      const std::vector<float> heard = HearOneSecond(t4::test::MakeOggSines(44100, 44100, 440.0, amplitudes));
      const double left = ToneLevel(Channel(heard, 2, 0), 440.0, t4p::OUTPUT_RATE);
      const double right = ToneLevel(Channel(heard, 2, 1), 440.0, t4p::OUTPUT_RATE);
      // Heard: at a tenth of the tone's level at least (a sum of many channels is lowered so that
      // it does not clip), never louder than the tone itself.
      const auto heardAt = [](double level) { return level > 0.05 && level < 0.51; };
      const auto silent = [](double level) { return level < 0.005; };
      switch (places[static_cast<size_t>(tone)]) {
        case 'L':
          EXPECT_TRUE(heardAt(left)) << left;
          EXPECT_TRUE(silent(right)) << right;
          break;
        case 'R':
          EXPECT_TRUE(silent(left)) << left;
          EXPECT_TRUE(heardAt(right)) << right;
          break;
        case 'B':
          EXPECT_TRUE(heardAt(left)) << left;
          EXPECT_NEAR(left, right, 0.005);
          break;
        default: EXPECT_TRUE(silent(left)) << left; EXPECT_TRUE(silent(right)) << right;
      }
    }
  }
}

TEST(OggOutput, EveryChannelAtFullScaleTogetherDoesNotClip) {
  for (int channels = 1; channels <= 8; ++channels) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    const std::vector<float> heard = HearOneSecond(
        t4::test::MakeOggSines(44100, 44100, 441.0, std::vector<double>(static_cast<size_t>(channels), 0.9)));
    float peak = 0.0f;
    for (float x : heard) peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 1.0f);
  }
}

}  // namespace ogg_output_test
