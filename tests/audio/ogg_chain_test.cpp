// A chained song (one logical stream after another) plays every link as itself: in its own
// channels and at its own rate, converted to the output as the first link is, also when the links
// carry the same serial number (songs joined end to end, from an encoder that always writes one).
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ogg/ogg_voice.h"
#include "support/ogg_writer.h"
#include "support/synthetic_vorbis.h"

namespace ogg_chain_test {

namespace t4p = t4::platform;

constexpr uint32_t OUTPUT_RATE = 44100;

struct Link {
  uint32_t rate;
  int channels;
  uint32_t frames;
  double hz;
  bool cut;  // the second half of its last page is missing
};

// The offsets of the pages of a song written in one piece.
std::vector<size_t> PageStarts(const std::string& song) {
  std::vector<size_t> starts;
  for (size_t at = 0; at + 27 <= song.size();) {
    starts.push_back(at);
    const auto* header = reinterpret_cast<const uint8_t*>(song.data()) + at;
    size_t body = 0;
    for (int i = 0; i < header[26]; ++i) body += header[27 + i];
    at += 27 + header[26] + body;
  }
  return starts;
}

int64_t Granule(const std::string& song, size_t page) {
  int64_t granule = 0;
  for (int i = 7; i >= 0; --i) granule = granule << 8 | static_cast<uint8_t>(song[page + 6 + static_cast<size_t>(i)]);
  return granule;
}

// The links one after the other, each a stream of its own, under the serial numbers given (the
// last one for all links after); `frames` gets the frames each must play.
std::string Chain(const std::vector<Link>& links, const std::vector<int>& serials, std::vector<int64_t>& frames) {
  std::string chain;
  for (size_t i = 0; i < links.size(); ++i) {
    const Link& link = links[i];
    size_t headerBytes = 0;
    std::string song = t4::test::MakeOggSine(link.rate, link.channels, link.frames, link.hz, 0.5, &headerBytes,
                                             serials[std::min(i, serials.size() - 1)]);
    frames.push_back(link.frames);
    if (link.cut) {
      const std::vector<size_t> pages = PageStarts(song);
      EXPECT_GE(pages.size(), 4u) << "a cut link needs two pages of audio";
      const size_t last = pages.back();
      frames.back() = Granule(song, pages[pages.size() - 2]);
      song.resize(last + (song.size() - last) / 2);
    }
    chain += song;
  }
  return chain;
}

struct Heard {
  std::vector<float> left, right;
};

// Everything the voice gives at the output rate, one frame at a time, until it ends.
Heard HearAll(t4p::OggVoice& voice) {
  Heard heard;
  float out[2];
  while (voice.IsPlaying() && heard.left.size() < 10 * OUTPUT_RATE) {
    out[0] = out[1] = 0.0f;
    voice.Mix(out, 2, OUTPUT_RATE);
    if (!voice.IsPlaying()) break;
    heard.left.push_back(out[0]);
    heard.right.push_back(out[1]);
  }
  return heard;
}

TEST(OggChain, EveryLinkPlaysInItsOwnChannelsAndRate) {
  struct Case {
    const char* name;
    std::vector<Link> links;
  };
  const Case cases[] = {
      {"stereo then mono", {{44100, 2, 13230, 440.0, false}, {44100, 1, 13230, 660.0, false}}},
      {"mono then stereo", {{22050, 1, 6615, 440.0, false}, {44100, 2, 13230, 660.0, false}}},
      {"44.1 kHz then 22.05 kHz", {{44100, 2, 13230, 440.0, false}, {22050, 2, 6615, 660.0, false}}},
      {"a cut link, then a whole one", {{44100, 2, 2 * 44100, 440.0, true}, {22050, 1, 6615, 660.0, false}}},
      {"three links",
       {{11025, 2, 3308, 330.0, false}, {44100, 1, 13230, 550.0, false}, {22050, 2, 6615, 770.0, false}}},
  };
  // The decoder sees a new link only where the serial number changes. Songs joined end to end can
  // share one: the second link is then given another, and the third must not have the number the
  // second was given.
  const std::vector<int> serialNumbers[] = {{1, 2, 3}, {1, 1, 1}, {0, 0, 1}, {7, 7, 8}};
  for (const std::vector<int>& serials : serialNumbers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(testing::Message() << "serial numbers " << serials[0] << ", " << serials[1] << ", " << serials[2]);
      std::vector<int64_t> frames;
      const std::string chain = Chain(c.links, serials, frames);
      t4p::OggVoice voice;
      ASSERT_EQ(voice.LoadBytes(std::vector<uint8_t>(chain.begin(), chain.end())), t4p::OggLoad::Ok);
      voice.Play();
      const Heard heard = HearAll(voice);
      // Where each link's output frames start and end.
      std::vector<double> bounds = {0.0};
      for (size_t i = 0; i < c.links.size(); ++i) {
        bounds.push_back(bounds.back() + static_cast<double>(frames[i]) * OUTPUT_RATE / c.links[i].rate);
      }
      EXPECT_NEAR(static_cast<double>(heard.left.size()), bounds.back(), 3.0);
      for (size_t i = 0; i < c.links.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "link " << i);
        // The middle of the link: its tone must be the link's own, not shifted by another rate.
        const double margin = 0.1 * (bounds[i + 1] - bounds[i]);
        const auto from = static_cast<size_t>(bounds[i] + margin);
        const auto to = std::min(static_cast<size_t>(bounds[i + 1] - margin), heard.left.size());
        ASSERT_LT(from + 1000, to);
        int crossings = 0;
        for (size_t f = from + 1; f < to; ++f) crossings += (heard.left[f - 1] < 0.0f) != (heard.left[f] < 0.0f);
        const double hz = crossings / 2.0 / (static_cast<double>(to - from) / OUTPUT_RATE);
        EXPECT_NEAR(hz, c.links[i].hz, 0.03 * c.links[i].hz);
        // The links are sines at half scale: decoded with another link's setup, a link bursts out at
        // full scale.
        float peak = 0.0f;
        for (auto f = static_cast<size_t>(bounds[i]);
             f < std::min(static_cast<size_t>(bounds[i + 1]), heard.left.size()); ++f) {
          peak = std::max({peak, std::abs(heard.left[f]), std::abs(heard.right[f])});
        }
        EXPECT_LT(peak, 0.6f);
        // A mono link sounds the same on both sides.
        if (c.links[i].channels == 1) {
          bool same = true;
          for (size_t f = from; f < to; ++f) same = same && heard.left[f] == heard.right[f];
          EXPECT_TRUE(same);
        }
      }
    }
  }
}

// Everything the voice gives at the output rate, in buffers of 10 ms, until it ends.
std::vector<float> HearInBuffers(const std::string& song, int32_t loops) {
  t4p::OggVoice voice;
  EXPECT_EQ(voice.LoadBytes(std::vector<uint8_t>(song.begin(), song.end())), t4p::OggLoad::Ok);
  voice.SetLoopCount(loops);
  voice.Play();
  std::vector<float> heard;
  std::vector<float> buffer(2 * 441);
  while (voice.IsPlaying() && heard.size() < 20 * OUTPUT_RATE) {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    voice.Mix(buffer, 2, OUTPUT_RATE);
    heard.insert(heard.end(), buffer.begin(), buffer.end());
  }
  // The silence after the end of the last buffer.
  while (heard.size() >= 2 && heard[heard.size() - 1] == 0.0f && heard[heard.size() - 2] == 0.0f)
    heard.resize(heard.size() - 2);
  return heard;
}

// Links and passes shorter than a buffer follow each other without a gap: a tone of whole cycles
// repeated is heard as one tone, each pass as long as the song.
TEST(OggChain, ShortLinksAndPassesFollowEachOtherWithoutAGap) {
  struct Case {
    const char* name;
    std::string song;
    int32_t loops;
    size_t period;  // output frames of one pass or link
    size_t frames;  // of the whole
    float tolerance;
  };
  std::string chain;
  for (int i = 0; i < 10; ++i) chain += t4::test::MakeOggSine(44100, 2, 300, 441.0, 0.5, nullptr, i + 1);
  const Case cases[] = {
      {"a short song looped", t4::test::MakeOggSine(44100, 2, 300, 441.0, 0.5), 20, 300, 21 * 300, 0.0f},
      {"a short song at half the output rate looped", t4::test::MakeOggSine(22050, 1, 150, 441.0, 0.5), 20, 300,
       21 * 300, 1e-4f},
      {"a chain of short links", chain, 0, 300, 10 * 300, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> heard = HearInBuffers(c.song, c.loops);
    // The converter takes some 450 source frames ahead of what it gives out: a song at another rate
    // whose passes are shorter than that may start one buffer late, while its decoder's turns start
    // the passes it needs.
    size_t late = 0;
    while (late < std::min<size_t>(heard.size(), 2 * 441) && heard[late] == 0.0f) ++late;
    heard.erase(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(late - late % 2));
    EXPECT_NEAR(static_cast<double>(heard.size() / 2), static_cast<double>(c.frames), 1.0);
    ASSERT_GT(heard.size(), 4 * c.period);
    float peak = 0.0f;
    float worst = 0.0f;
    for (size_t i = 2 * c.period; i + 4 * c.period < heard.size(); ++i) {
      peak = std::max(peak, std::abs(heard[i]));
      worst = std::max(worst, std::abs(heard[i + 2 * c.period] - heard[i]));
    }
    EXPECT_GT(peak, 0.45f);
    EXPECT_LE(worst, c.tolerance);
  }
}

// Where a link at one rate follows a link at another, each frame is stepped at its own link's
// rate: a 440 Hz tone carried on from one to the other moves no further from one output frame to
// the next than the tone itself does.
TEST(OggChain, ALinkAtAnotherRateCarriesTheToneOnWithoutAStep) {
  struct Case {
    const char* name;
    std::vector<Link> links;  // each of whole cycles of the tone
  };
  const Case cases[] = {
      {"8 kHz mono, then 44.1 kHz stereo", {{8000, 1, 200, 440.0, false}, {44100, 2, 22050, 440.0, false}}},
      {"44.1 kHz stereo, then 8 kHz mono", {{44100, 2, 4410, 440.0, false}, {8000, 1, 4000, 440.0, false}}},
      {"22.05 kHz mono, then 48 kHz stereo", {{22050, 1, 2205, 440.0, false}, {48000, 2, 4800, 440.0, false}}},
  };
  const float slope = static_cast<float>(0.5 * 2.0 * M_PI * 440.0 / OUTPUT_RATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int64_t> frames;
    const Heard heard = [&] {
      t4p::OggVoice voice;
      const std::string chain = Chain(c.links, {1, 2}, frames);
      EXPECT_EQ(voice.LoadBytes(std::vector<uint8_t>(chain.begin(), chain.end())), t4p::OggLoad::Ok);
      voice.Play();
      return HearAll(voice);
    }();
    const double length = static_cast<double>(frames[0]) * OUTPUT_RATE / c.links[0].rate +
                          static_cast<double>(frames[1]) * OUTPUT_RATE / c.links[1].rate;
    EXPECT_NEAR(static_cast<double>(heard.left.size()), length, 3.0);
    float step = 0.0f;
    size_t at = 0;
    for (size_t f = 1; f < heard.left.size(); ++f) {
      for (const std::vector<float>* side : {&heard.left, &heard.right}) {
        const float moved = std::abs((*side)[f] - (*side)[f - 1]);
        if (moved > step) {
          step = moved;
          at = f;
        }
      }
    }
    // The encoder's own ripple at a link's ends takes a step to some 1.13 times the tone's; a link
    // stepped at another's rate makes one of five times it.
    EXPECT_LT(step, 1.5f * slope) << "at frame " << at;
  }
}

// Source frames the voice plays, mixed at the rate of the synthetic songs.
int SourceFramesPlayed(const std::vector<uint8_t>& bytes) {
  t4p::OggVoice voice;
  EXPECT_EQ(voice.LoadBytes(bytes), t4p::OggLoad::Ok);
  voice.Play();
  int frames = 0;
  float out[2];
  while (voice.IsPlaying() && frames < 1000000) {
    out[0] = out[1] = 0.0f;
    voice.Mix(out, 2, t4::test::VorbisSong{}.rate);
    if (voice.IsPlaying()) ++frames;
  }
  return frames;
}

// A link under the serial number of the link kept before it plays as under a number of its own:
// also after a link that is dropped (its headers never come whole), and when the file stops inside
// its last page, which is rewritten and must be kept under the link's number, even where that page
// completes the link's headers.
TEST(OggChain, ALinkUnderTheSerialNumberOfTheLinkBeforePlaysAsUnderItsOwn) {
  struct Case {
    const char* name;
    bool droppedBetween;  // a link between the two that is dropped
    bool audioWithHeaders;
    size_t cut;  // bytes missing at the end: packets of one byte
  };
  const Case cases[] = {
      {"after a dropped link", true, false, 0},
      {"cut inside its last page", false, false, 10},
      {"cut inside the page that completes its headers", false, true, 10},
  };
  const std::vector<uint8_t> first = t4::test::MakeVorbisSong({.serial = 7});
  const int firstFrames = SourceFramesPlayed(first);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int played[2] = {};
    for (const bool shared : {false, true}) {
      std::vector<uint8_t> chain = first;
      if (c.droppedBetween) {
        // Its first page, then an empty page of its stream: its headers never come whole.
        const std::vector<uint8_t> between = t4::test::MakeVorbisSong({.serial = shared ? 7 : 8});
        size_t length = 27 + between[26];
        for (size_t i = 0; i < between[26]; ++i) length += between[27 + i];
        std::vector<uint8_t> empty(between.begin(), between.begin() + 27);
        empty[5] = 0;   // no first page
        empty[18] = 1;  // the page number
        empty[26] = 0;  // no segments
        ogg_page page{empty.data(), 27, empty.data() + 27, 0};
        ogg_page_checksum_set(&page);
        chain.insert(chain.end(), between.begin(), between.begin() + static_cast<ptrdiff_t>(length));
        chain.insert(chain.end(), empty.begin(), empty.end());
      }
      std::vector<uint8_t> last =
          t4::test::MakeVorbisSong({.serial = shared ? 7 : 9, .audioWithHeaders = c.audioWithHeaders});
      last.resize(last.size() - c.cut);
      chain.insert(chain.end(), last.begin(), last.end());
      played[shared] = SourceFramesPlayed(chain);
    }
    EXPECT_GT(played[0], firstFrames);
    EXPECT_EQ(played[1], played[0]);
  }
}

}  // namespace ogg_chain_test
