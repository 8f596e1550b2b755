// The code books of a song's setup header are looked at when it loads: a song with a book the
// decoder cannot build, or would loop on, is refused before any audio thread decodes it.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ogg/ogg_voice.h"

namespace ogg_books_test {

namespace t4p = t4::platform;

// Bits of a Vorbis header packet, each byte filled from its lowest bit up.
class BitWriter {
 public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i, ++m_bits) {
      if (m_bits % 8 == 0) m_bytes.push_back(0);
      if ((value >> i & 1) != 0) m_bytes.back() = static_cast<char>(m_bytes.back() | 1 << (m_bits % 8));
    }
  }
  void PutText(const char* text) {
    for (; *text != '\0'; ++text) Put(static_cast<uint8_t>(*text), 8);
  }
  std::string Bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
  int m_bits = 0;
};

struct Book {
  uint32_t dimensions;
  std::vector<uint32_t> lengths;  // one code length per entry, unordered, no entry unused
  uint32_t lookup;                // 0: none; 1 or 2 with one-bit values
};

// A lookup of type 1 here has dimension 1 (a lattice of one value per entry) or 0 (no values);
// type 2 has one value per entry and dimension.
void PutBook(BitWriter& bits, const Book& book) {
  bits.Put(0x564342, 24);
  bits.Put(book.dimensions, 16);
  bits.Put(static_cast<uint32_t>(book.lengths.size()), 24);
  bits.Put(0, 1);  // not ordered
  bits.Put(0, 1);  // not sparse
  for (uint32_t length : book.lengths) bits.Put(length - 1, 5);
  bits.Put(book.lookup, 4);
  if (book.lookup == 0) return;
  bits.Put(0, 32);           // smallest value
  bits.Put(0x60200000, 32);  // step 1.0
  bits.Put(0, 4);            // one bit a value
  bits.Put(0, 1);
  const size_t values =
      book.lookup == 1 ? (book.dimensions == 1 ? book.lengths.size() : 0) : book.lengths.size() * book.dimensions;
  for (size_t i = 0; i < values; ++i) bits.Put(static_cast<uint32_t>(i & 1), 1);
}

// A setup header around the given books: book 0 is the residue's class book, and the books after
// it are used by nothing; one floor of type 1 without partitions, one residue without vectors, one
// mapping and one mode of short blocks.
std::string SetupHeader(const std::vector<Book>& extraBooks) {
  BitWriter bits;
  bits.Put(5, 8);
  bits.PutText("vorbis");
  bits.Put(static_cast<uint32_t>(extraBooks.size()), 8);  // books - 1
  PutBook(bits, {1, {1, 1}, 0});
  for (const Book& book : extraBooks) PutBook(bits, book);
  bits.Put(0, 6);   // one time transform
  bits.Put(0, 16);  // of type 0
  bits.Put(0, 6);   // one floor
  bits.Put(1, 16);  // of type 1
  bits.Put(0, 5);   // no partitions
  bits.Put(0, 2);   // multiplier 1
  bits.Put(8, 4);   // range bits
  bits.Put(0, 6);   // one residue
  bits.Put(1, 16);  // of type 1
  bits.Put(0, 24);  // begin
  bits.Put(0, 24);  // end
  bits.Put(0, 24);  // partition size 1
  bits.Put(0, 6);   // one classification
  bits.Put(0, 8);   // class book 0
  bits.Put(0, 3);   // no cascade
  bits.Put(0, 1);
  bits.Put(0, 6);   // one mapping
  bits.Put(0, 16);  // of type 0
  bits.Put(0, 1);   // one submap
  bits.Put(0, 1);   // no coupling
  bits.Put(0, 2);
  bits.Put(0, 8);  // time
  bits.Put(0, 8);  // floor 0
  bits.Put(0, 8);  // residue 0
  bits.Put(0, 6);  // one mode
  bits.Put(0, 1);  // short blocks
  bits.Put(0, 16);
  bits.Put(0, 16);
  bits.Put(0, 8);  // mapping 0
  bits.Put(1, 1);  // framing
  return bits.Bytes();
}

constexpr int SILENT_PACKETS = 40;
constexpr int FRAMES_PER_PACKET = 128;  // blocks of 256

// A mono song at 22050 Hz of silent packets over the setup header of the given extra books.
std::vector<uint8_t> SongWithBooks(const std::vector<Book>& extraBooks, int serial = 7) {
  BitWriter id;
  id.Put(1, 8);
  id.PutText("vorbis");
  id.Put(0, 32);      // version
  id.Put(1, 8);       // channels
  id.Put(22050, 32);  // rate
  id.Put(0, 32);
  id.Put(0, 32);
  id.Put(0, 32);
  id.Put(8, 4);  // short blocks of 256
  id.Put(8, 4);  // long blocks of 256
  id.Put(1, 1);
  BitWriter comment;
  comment.Put(3, 8);
  comment.PutText("vorbis");
  comment.Put(0, 32);  // no vendor
  comment.Put(0, 32);  // no comments
  comment.Put(1, 1);
  std::vector<std::string> packets = {id.Bytes(), comment.Bytes(), SetupHeader(extraBooks)};
  for (int i = 0; i < SILENT_PACKETS; ++i) packets.emplace_back(1, '\0');  // audio; the floor unused

  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  std::vector<uint8_t> out;
  ogg_page page;
  const auto flush = [&] {
    while (ogg_stream_flush(&stream, &page) != 0) {
      out.insert(out.end(), page.header, page.header + page.header_len);
      out.insert(out.end(), page.body, page.body + page.body_len);
    }
  };
  for (size_t i = 0; i < packets.size(); ++i) {
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(packets[i].data());
    packet.bytes = static_cast<long>(packets[i].size());
    packet.b_o_s = i == 0;
    packet.e_o_s = i + 1 == packets.size();
    packet.granulepos = i < 3 ? 0 : static_cast<ogg_int64_t>(i - 3) * FRAMES_PER_PACKET;
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    if (i == 2) flush();  // audio starts on a page of its own
  }
  flush();
  ogg_stream_clear(&stream);
  return out;
}

TEST(OggBooks, BooksTheDecoderCannotBuildOrLoopsOnAreRefusedWhereverTheyStand) {
  const Book whole = {2, {1, 2, 2}, 2};
  const Book underFull = {1, {1, 2}, 0};
  struct Case {
    const char* name;
    std::vector<Book> books;
    bool plays;
  };
  const Case cases[] = {
      {"whole books with lookups", {whole, {1, {1, 1}, 1}}, true},
      // A book without values needs no dimension.
      {"a book without values of dimension 0", {{0, {1, 1}, 0}, whole}, true},
      {"a lattice of dimension 0", {{0, {1, 1}, 1}}, false},
      {"a lattice of dimension 0 of one entry", {{0, {1}, 1}}, false},
      {"a value list of dimension 0", {{0, {1, 1}, 2}}, false},
      {"an under-full book after a value list of dimension 0", {{0, {1, 1}, 2}, underFull}, false},
      {"an under-full book after whole ones", {whole, whole, underFull}, false},
      {"an over-full book", {{1, {1, 1, 1}, 0}}, false},
      {"a lookup of an unknown type", {{1, {1, 1}, 3}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t4p::OggVoice voice;
    ASSERT_EQ(voice.LoadBytes(SongWithBooks(c.books)), c.plays ? t4p::OggLoad::Ok : t4p::OggLoad::NotVorbis);
    if (!c.plays) continue;
    // The books are built at the first decode: the song plays its silent frames to their end.
    voice.Play();
    int frames = 0;
    float out[2];
    while (voice.IsPlaying() && frames < 100000) {
      out[0] = out[1] = 0.0f;
      voice.Mix(out, 2, 22050);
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
