// The decoder works inside Mix, under the song's lock and the mixer's: however a song is laid out,
// one Mix call gives it a bounded run of bytes, and the first pages of only those new links (a new
// pass of a looped song counts as one) whose headers fit in it and whose setups together ask no
// more of the decoder than the heaviest one setup may, one link at least. What it has not
// reached plays at the next call, the rest of that buffer silent. Links as encoders write them
// fill every buffer whole, however short. Nothing of the song is lost on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ogg/ogg_voice.h"
#include "support/ogg_writer.h"
#include "support/synthetic_vorbis.h"

namespace ogg_voice_turns_test {

namespace t4p = t4::platform;

constexpr uint32_t RATE = 22050;
constexpr size_t BUFFER_FRAMES = 1024;

struct Played {
  double energy = 0.0;  // the sum of the squares of every sample, in the order played
  int calls = 0;
};

// Plays the song to its end in Mix calls of `frames` frames each, at the songs' own rate. A call
// that runs out of work leaves the rest of its buffer silent: silence adds nothing to the sum.
Played Play(const std::vector<uint8_t>& song, int32_t loops, size_t frames) {
  t4p::OggVoice voice;
  EXPECT_EQ(voice.LoadBytes(song), t4p::OggLoad::Ok);
  voice.SetLoopCount(loops);
  voice.Play();
  Played played;
  std::vector<float> out(2 * frames);
  while (voice.IsPlaying() && played.calls < 1000000) {
    std::fill(out.begin(), out.end(), 0.0f);
    voice.Mix(out, 2, RATE);
    ++played.calls;
    for (float sample : out) played.energy += static_cast<double>(sample) * sample;
  }
  return played;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A code book of `entries` entries whose code lengths fill the code tree exactly.
t4::test::VorbisBook WholeBook(uint32_t dimensions, uint32_t entries, uint32_t lookup) {
  uint32_t bits = 0;
  while ((1u << bits) < entries) ++bits;
  std::vector<uint32_t> lengths(entries, bits);
  std::fill(lengths.begin(), lengths.begin() + ((1u << bits) - entries), bits - 1);
  return {dimensions, lengths, lookup};
}

TEST(OggVoiceTurns, OneMixCallStartsTheLinksItsBytesAndSetupsAllowAndReadsABoundedRunOfBytes) {
  // Links of 300 frames, each a stream of its own, about four to a buffer.
  constexpr int LINKS = 60;
  std::string chain;
  for (int i = 0; i < LINKS; ++i) chain += t4::test::MakeOggSine(RATE, 1 + i % 2, 300, 440.0, 0.5, nullptr, i + 1);
  // Links whose headers take most of a call's bytes.
  constexpr int HEAVY_LINKS = 20;
  std::vector<uint8_t> heavy;
  for (int i = 0; i < HEAVY_LINKS; ++i) {
    const std::vector<uint8_t> link =
        t4::test::MakeVorbisSong({.vendorBytes = size_t{200} << 10, .audioPackets = 2, .serial = i + 1});
    heavy.insert(heavy.end(), link.begin(), link.end());
  }
  // Links whose setups ask the decoder to build all it may (every entry, lookup value and residue
  // class allowed), in a fifth of a call's bytes each.
  std::vector<uint8_t> heavySetups;
  for (int i = 0; i < HEAVY_LINKS; ++i) {
    const std::vector<uint8_t> link = t4::test::MakeVorbisSong(
        {.books = {WholeBook(52428, 5, 2), WholeBook(2, 4096, 0), WholeBook(1, 16384, 0), WholeBook(1, 12281, 0)},
         .classifications = 64,
         .classBook = 2,
         .audioPackets = 2,
         .serial = i + 1});
    heavySetups.insert(heavySetups.end(), link.begin(), link.end());
  }
  const std::vector<uint8_t> heavyOne = t4::test::MakeVorbisSong({.vendorBytes = size_t{200} << 10, .audioPackets = 2});
  const std::vector<uint8_t> refused = t4::test::MakeVorbisSong({.refusedPackets = 4 << 20});
  struct Case {
    const char* name;
    std::vector<uint8_t> song;
    int32_t loops;
    int leastCalls;
    int mostCalls;
  };
  const Case cases[] = {
      // Every buffer whole: no call runs out of work before the song's end.
      {"a chain of short links", Bytes(chain), 0, 0, (LINKS * 300 + BUFFER_FRAMES - 1) / BUFFER_FRAMES},
      // Every pass starts the song's link anew.
      {"a short song looped", Bytes(t4::test::MakeOggSine(RATE, 2, 300, 440.0, 0.5)), 40, 0,
       (41 * 300 + BUFFER_FRAMES - 1) / BUFFER_FRAMES},
      {"a chain of links with large headers", heavy, 0, HEAVY_LINKS - 1, 1000000},
      {"a song with large headers looped", heavyOne, 40, 40, 1000000},
      // One setup at every limit is as much as a call builds.
      {"a chain of links with heavy setups", heavySetups, 0, HEAVY_LINKS - 1, 1000000},
      // Millions of packets the decoder refuses one by one, eight megabytes: a quarter of a
      // megabyte a call.
      {"a song of refused packets", refused, 0, static_cast<int>(refused.size() >> 18), 1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played buffers = Play(c.song, c.loops, BUFFER_FRAMES);
    EXPECT_GE(buffers.calls, c.leastCalls);
    EXPECT_LE(buffers.calls, c.mostCalls);
    // Frame by frame, every call has work enough for its frame: the same samples, none lost.
    const Played frames = Play(c.song, c.loops, 1);
    EXPECT_EQ(buffers.energy, frames.energy);
  }
}

}  // namespace ogg_voice_turns_test
