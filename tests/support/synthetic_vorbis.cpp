#include "support/synthetic_vorbis.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <string>

namespace t4::test {

namespace {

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
  size_t m_bits = 0;
};

void PutBook(BitWriter& bits, const VorbisBook& book) {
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

std::string SetupHeader(const VorbisSong& song) {
  BitWriter bits;
  bits.Put(5, 8);
  bits.PutText("vorbis");
  bits.Put(static_cast<uint32_t>(song.books.size()), 8);  // books - 1
  PutBook(bits, {1, {1, 1}, 0});
  for (const VorbisBook& book : song.books) PutBook(bits, book);
  bits.Put(0, 6);   // one time transform
  bits.Put(0, 16);  // of type 0
  bits.Put(0, 6);   // one floor
  bits.Put(static_cast<uint32_t>(song.floorType), 16);
  if (song.floorType == 0) {
    bits.Put(song.floorOrder, 8);
    bits.Put(22050, 16);  // rate
    bits.Put(song.floorPoints, 16);
    bits.Put(8, 6);    // amplitude bits
    bits.Put(100, 8);  // amplitude offset
    bits.Put(0, 4);    // one book
    bits.Put(1, 8);    // book 1
  } else {
    bits.Put(0, 5);  // no partitions
    bits.Put(0, 2);  // multiplier 1
    bits.Put(8, 4);  // range bits
  }
  bits.Put(song.residues - 1, 6);
  for (uint32_t r = 0; r < song.residues; ++r) {
    bits.Put(1, 16);  // of type 1
    bits.Put(0, 24);  // begin
    bits.Put(0, 24);  // end
    bits.Put(0, 24);  // partition size 1
    bits.Put(song.classifications - 1, 6);
    bits.Put(song.classBook, 8);
    for (uint32_t c = 0; c < song.classifications; ++c) bits.Put(0, 4);  // no cascade
  }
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

}  // namespace

std::vector<uint8_t> MakeVorbisSong(const VorbisSong& song) {
  BitWriter id;
  id.Put(1, 8);
  id.PutText("vorbis");
  id.Put(0, 32);  // version
  id.Put(static_cast<uint32_t>(song.channels), 8);
  id.Put(song.rate, 32);
  id.Put(0, 32);
  id.Put(0, 32);
  id.Put(0, 32);
  id.Put(static_cast<uint32_t>(song.blockBits), 4);  // short blocks
  id.Put(static_cast<uint32_t>(song.blockBits), 4);  // long blocks
  id.Put(1, 1);
  BitWriter comment;
  comment.Put(3, 8);
  comment.PutText("vorbis");
  comment.Put(static_cast<uint32_t>(song.vendorBytes), 32);
  for (size_t i = 0; i < song.vendorBytes; ++i) comment.Put('v', 8);
  comment.Put(song.emptyComments, 32);
  for (uint32_t i = 0; i < song.emptyComments; ++i) comment.Put(0, 32);
  comment.Put(1, 1);
  const std::string headers[3] = {id.Bytes(), comment.Bytes(), SetupHeader(song)};
  // Audio: the type bit, then each channel's floor: one clear bit when unused; used, a floor of
  // type 0 at full amplitude from its one book, whose entries are one bit each.
  BitWriter audio;
  audio.Put(0, 1);
  for (int c = 0; c < song.channels; ++c) {
    if (!song.floorUsed) {
      audio.Put(0, 1);
      continue;
    }
    audio.Put(255, 8);
    audio.Put(0, 1);
    for (uint32_t k = 0; k < song.floorOrder; ++k) audio.Put(k & 1, 1);
  }
  const std::string silent = audio.Bytes();
  const std::string refused(1, '\x01');

  ogg_stream_state stream;
  ogg_stream_init(&stream, song.serial);
  std::vector<uint8_t> out;
  ogg_page page;
  const auto append = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  const size_t count = 3 + static_cast<size_t>(song.audioPackets + song.refusedPackets);
  int64_t granule = 0;
  for (size_t i = 0; i < count; ++i) {
    // The refused packets come after the first audio packet.
    const bool isRefused = i > 3 && i <= 3 + static_cast<size_t>(song.refusedPackets);
    const std::string& bytes = i < 3 ? headers[i] : isRefused ? refused : silent;
    if (i > 3 && !isRefused) granule += VORBIS_SONG_FRAMES_PER_PACKET;
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    packet.bytes = static_cast<long>(bytes.size());
    packet.b_o_s = i == 0;
    packet.e_o_s = i + 1 == count;
    packet.granulepos = granule;
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    if (i == 2 && !song.audioWithHeaders) {
      while (ogg_stream_flush(&stream, &page) != 0) append();  // audio starts on a page of its own
    }
    if (i > 2 && song.everyPageLast) {
      while (ogg_stream_flush(&stream, &page) != 0) {
        page.header[5] |= 4;
        std::fill(page.header + 6, page.header + 14, 0);
        ogg_page_checksum_set(&page);
        append();
      }
    }
    while (ogg_stream_pageout(&stream, &page) != 0) append();
  }
  while (ogg_stream_flush(&stream, &page) != 0) append();
  ogg_stream_clear(&stream);
  return out;
}

}  // namespace t4::test
