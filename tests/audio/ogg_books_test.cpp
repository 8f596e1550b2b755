// The code books of a song's setup header are looked at when it loads: a song with a book the
// decoder cannot build, or would loop on, is refused before any audio thread decodes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ogg/ogg_voice.h"
#include "support/synthetic_vorbis.h"

namespace ogg_books_test {

namespace t4p = t4::platform;

using t4::test::VorbisBook;
using t4::test::VorbisSong;

constexpr int FRAMES_PER_PACKET = t4::test::VORBIS_SONG_FRAMES_PER_PACKET;
constexpr int SILENT_PACKETS = VorbisSong{}.audioPackets;

std::vector<uint8_t> SongWithBooks(const std::vector<VorbisBook>& extraBooks, int serial = 7) {
  VorbisSong song;
  song.books = extraBooks;
  song.serial = serial;
  return t4::test::MakeVorbisSong(song);
}

// A book of 2^bits entries, each `bits` long.
VorbisBook UniformBook(uint32_t dimensions, uint32_t bits) {
  return {dimensions, std::vector<uint32_t>(size_t{1} << bits, bits), 0};
}

VorbisSong WithBooks(std::vector<VorbisBook> books) { return {.books = std::move(books)}; }

TEST(OggBooks, BooksTheDecoderCannotBuildOrLoopsOnAreRefusedWhereverTheyStand) {
  const VorbisBook whole = {2, {1, 2, 2}, 2};
  const VorbisBook underFull = {1, {1, 2}, 0};
  // Together with book 0 and a book of 2^14 entries: 32,768 entries in all.
  VorbisBook rest = UniformBook(1, 14);
  rest.lengths.resize(rest.lengths.size() - 4);
  rest.lengths.insert(rest.lengths.end(), {13, 13});
  const VorbisBook lookupBook = {1, {1, 1}, 1};
  struct Case {
    const char* name;
    VorbisSong song;
    bool plays;
    t4p::OggLoad refused = t4p::OggLoad::NotVorbis;
  };
  const Case cases[] = {
      {"whole books with lookups", WithBooks({whole, {1, {1, 1}, 1}}), true},
      // A book without values needs no dimension.
      {"a book without values of dimension 0", WithBooks({{0, {1, 1}, 0}, whole}), true},
      {"a lattice of dimension 0", WithBooks({{0, {1, 1}, 1}}), false},
      {"a lattice of dimension 0 of one entry", WithBooks({{0, {1}, 1}}), false},
      {"a value list of dimension 0", WithBooks({{0, {1, 1}, 2}}), false},
      {"an under-full book after a value list of dimension 0", WithBooks({{0, {1, 1}, 2}, underFull}), false},
      {"an under-full book after whole ones", WithBooks({whole, whole, underFull}), false},
      {"an over-full book", WithBooks({{1, {1, 1, 1}, 0}}), false},
      {"a lookup of an unknown type", WithBooks({{1, {1, 1}, 3}}), false},
      // What the decoder builds before its first decode, on the audio thread, within a few
      // milliseconds: a million entries would overrun its stack there.
      {"books of 32,768 entries in all", WithBooks({UniformBook(1, 14), rest}), true},
      {"books of 32,770 entries in all", WithBooks({UniformBook(1, 14), UniformBook(1, 14)}), false},
      {"a book of a million entries", WithBooks({UniformBook(1, 20)}), false},
      {"lookups of 262,140 values", WithBooks({{52428, {1, 2, 3, 4, 4}, 2}}), true},
      {"lookups of 327,675 values", WithBooks({{65535, {1, 2, 3, 4, 4}, 2}}), false},
      {"residues of 4,096 class combinations",
       {.books = {UniformBook(2, 12)}, .classifications = 64, .classBook = 1},
       true},
      {"residues of 8,192 class combinations",
       {.books = {UniformBook(2, 12)}, .residues = 2, .classifications = 64, .classBook = 1},
       false},
      {"a floor of type 0 of order 255 over 256 points",
       {.books = {lookupBook}, .floorType = 0, .floorOrder = 255, .floorPoints = 256},
       true},
      {"a floor of type 0 of order 255 over 65,535 points",
       {.books = {lookupBook}, .floorType = 0, .floorOrder = 255, .floorPoints = 65535},
       false},
      // The decoder works through every channel of every frame.
      {"eight channels at 192 kHz", {.channels = 8, .rate = 192000}, true},
      {"nine channels", {.channels = 9}, false, t4p::OggLoad::TooManyChannels},
      {"a rate above 192 kHz", {.rate = 192001}, false, t4p::OggLoad::RateTooHigh},
      {"nine channels above 192 kHz", {.channels = 9, .rate = 200000}, false, t4p::OggLoad::TooManyChannels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t4p::OggVoice voice;
    const t4p::OggLoad load = voice.LoadBytes(t4::test::MakeVorbisSong(c.song));
    EXPECT_EQ(load, c.plays ? t4p::OggLoad::Ok : c.refused);
    if (!c.plays || load != t4p::OggLoad::Ok) continue;
    // The books are built at the first decode: the song plays its silent frames to their end.
    voice.Play();
    int frames = 0;
    float out[2];
    while (voice.IsPlaying() && frames < 100000) {
      out[0] = out[1] = 0.0f;
      voice.Mix(out, 2, c.song.rate);
      if (voice.IsPlaying()) ++frames;
      EXPECT_EQ(out[0], 0.0f);
    }
    EXPECT_EQ(frames, (SILENT_PACKETS - 1) * FRAMES_PER_PACKET);
  }
}

// The decoder takes a stream's headers from wherever the stream's pages go on, across the links
// after it too. A song whose first link holds only the first page of a stream that has a book the
// decoder would loop on, beside a whole stream, and whose hostile stream goes on after a second
// link: the first link is dropped and the second link plays.
TEST(OggBooks, HeadersAfterTheNextLinkAreNotTaken) {
  const std::vector<uint8_t> hostile = SongWithBooks({{0, {1, 1}, 1}}, 7);
  const std::vector<uint8_t> beside = SongWithBooks({}, 8);
  const std::vector<uint8_t> next = SongWithBooks({}, 9);
  ASSERT_EQ(hostile[26], 1);
  const auto firstPage = static_cast<ptrdiff_t>(27 + hostile[26] + hostile[27]);
  std::vector<uint8_t> song(hostile.begin(), hostile.begin() + firstPage);
  song.insert(song.end(), beside.begin(), beside.end());
  song.insert(song.end(), next.begin(), next.end());
  song.insert(song.end(), hostile.begin() + firstPage, hostile.end());
  t4p::OggVoice voice;
  ASSERT_EQ(voice.LoadBytes(song), t4p::OggLoad::Ok);
  EXPECT_EQ(voice.Damage(), t4p::OggDamage::Broken);
  voice.Play();
  int frames = 0;
  float out[2];
  while (voice.IsPlaying() && frames < 100000) {
    voice.Mix(out, 2, 22050);
    if (voice.IsPlaying()) ++frames;
  }
  EXPECT_EQ(frames, (SILENT_PACKETS - 1) * FRAMES_PER_PACKET);
}

}  // namespace ogg_books_test
