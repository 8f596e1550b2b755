#include "platform/ogg/ogg_pages.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <span>

#include "platform/ogg/vorbis_books.h"

namespace t4::platform {

namespace {

// An Ogg page: a header of 27 bytes ending in the count of segments, one length byte per segment,
// then the body.
constexpr size_t OGG_PAGE_HEADER = 27;

struct OggPageSize {
  size_t header = 0;  // with the segment lengths
  size_t body = 0;
};

// The lengths the page at `at` claims, when its header and segment lengths are there.
std::optional<OggPageSize> ReadOggPageSize(std::span<const uint8_t> bytes, size_t at) {
  if (bytes.size() - at < OGG_PAGE_HEADER || std::memcmp(&bytes[at], "OggS", 4) != 0 || bytes[at + 4] != 0) {
    return std::nullopt;
  }
  const size_t segments = bytes[at + 26];
  if (bytes.size() - at - OGG_PAGE_HEADER < segments) return std::nullopt;
  OggPageSize size{OGG_PAGE_HEADER + segments, 0};
  for (size_t i = 0; i < segments; ++i) size.body += bytes[at + OGG_PAGE_HEADER + i];
  return size;
}

uint32_t ReadOggLe32(std::span<const uint8_t> bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void WriteOggLe32(uint8_t* to, uint32_t value) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes the page's checksum into its header.
void SetOggPageChecksum(uint8_t* header, size_t headerLength, const uint8_t* body, size_t bodyLength) {
  ogg_page page{header, static_cast<long>(headerLength), const_cast<uint8_t*>(body), static_cast<long>(bodyLength)};
  ogg_page_checksum_set(&page);
}

// The Ogg checksum of a page is the remainder of its bytes (the checksum field taken as zero), read
// as a polynomial over two elements and multiplied by x^32, divided by the Ogg polynomial. The
// remainder of any stretch of the file follows from the remainders of the file up to its two
// ends, so a page start is checked at a cost that does not grow with the length it claims: a file
// of false page starts that each claim a long page then costs one read through it, where checking
// each claimed page byte by byte would read it over and over.
constexpr uint32_t OGG_CRC_POLYNOMIAL = 0x04C11DB7;
constexpr size_t OGG_PAGE_MAX = OGG_PAGE_HEADER + 255 + 255 * 255;

// a x b modulo the polynomial.
uint32_t CrcMultiply(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (int bit = 31; bit >= 0; --bit) {
    product = (product << 1) ^ ((product & 0x80000000u) != 0 ? OGG_CRC_POLYNOMIAL : 0);
    if ((a >> bit & 1) != 0) product ^= b;
  }
  return product;
}

uint32_t CrcTimesX(uint32_t value, int times) {
  for (int i = 0; i < times; ++i) value = (value << 1) ^ ((value & 0x80000000u) != 0 ? OGG_CRC_POLYNOMIAL : 0);
  return value;
}

struct CrcTables {
  uint32_t byteStep[256];            // the remainder's change for each byte value
  std::vector<uint32_t> bytePowers;  // x^(8 n) for n up to the longest page
  CrcTables() : bytePowers(OGG_PAGE_MAX + 1) {
    for (uint32_t i = 0; i < 256; ++i) byteStep[i] = CrcTimesX(i << 24, 8);
    bytePowers[0] = 1;
    for (size_t n = 1; n < bytePowers.size(); ++n) bytePowers[n] = CrcTimesX(bytePowers[n - 1], 8);
  }
};

const CrcTables& Crc() {
  static const CrcTables tables;
  return tables;
}

// Checks pages of the file asked for in the order of their starts.
class OggChecksums {
 public:
  explicit OggChecksums(std::span<const uint8_t> bytes) : m_bytes(bytes), m_prefix(RING) {}

  bool PageIsWhole(size_t at, size_t length) {
    const CrcTables& crc = Crc();
    const uint32_t start = PrefixAt(at);
    const uint32_t end = PrefixAt(at + length);
    const uint32_t page = end ^ CrcMultiply(start, crc.bytePowers[length]);
    const uint8_t* field = &m_bytes[at + 22];
    const uint32_t asRead = static_cast<uint32_t>(field[0]) << 24 | field[1] << 16 | field[2] << 8 | field[3];
    const uint32_t stored = field[0] | field[1] << 8 | field[2] << 16 | static_cast<uint32_t>(field[3]) << 24;
    // The page's remainder with its checksum field as zero.
    return (page ^ CrcMultiply(asRead, crc.bytePowers[length - 22])) == stored;
  }

 private:
  // Remainders are kept for the last RING positions read: a page is never longer than that, and
  // its start never lies before the end of a page asked for earlier by more than one page.
  static constexpr size_t RING = size_t{1} << 17;
  static_assert(RING > OGG_PAGE_MAX);

  // The remainder of the file's first n bytes.
  uint32_t PrefixAt(size_t n) {
    const CrcTables& crc = Crc();
    for (; m_read < n; ++m_read) {
      m_prefix[(m_read + 1) % RING] =
          (m_prefix[m_read % RING] << 8) ^ crc.byteStep[(m_prefix[m_read % RING] >> 24) ^ m_bytes[m_read]];
    }
    return m_prefix[n % RING];
  }

  std::span<const uint8_t> m_bytes;
  std::vector<uint32_t> m_prefix;  // by position modulo RING
  size_t m_read = 0;               // the remainders are known up to this position
};

// True when the bytes from `at` to the end are the start of a page header that the file cut off.
bool IsCutOggPageHeader(std::span<const uint8_t> bytes, size_t at) {
  const size_t left = bytes.size() - at;
  if (left >= OGG_PAGE_HEADER && left >= OGG_PAGE_HEADER + bytes[at + 26]) return false;
  static constexpr uint8_t PAGE_START[5] = {'O', 'g', 'g', 'S', 0};
  return std::memcmp(&bytes[at], PAGE_START, std::min(left, sizeof(PAGE_START))) == 0;
}

// The link being read: the stream the decoder plays in it, and that stream's header packets as
// the decoder will take them out of its pages. A link whose three headers do not come whole
// before the next link starts is dropped: the decoder would look for them in the next link's
// pages, and take headers there that were never looked at as this link's.
class OggLink {
 public:
  OggLink() { ogg_stream_init(&m_headers, 0); }
  ~OggLink() { ogg_stream_clear(&m_headers); }
  OggLink(const OggLink&) = delete;
  OggLink& operator=(const OggLink&) = delete;

  // A new link starts with its pages kept from `kept` on.
  void Start(size_t kept) {
    if (Pages()) m_keptBefore = m_keptAs;
    m_playing = false;
    m_start = kept;
  }
  // The first page of a stream: the link plays the first that starts with a Vorbis
  // identification header. The decoder reads the song as a stream it cannot seek in, and sees a
  // new link only where the serial number changes: given the next link under the same number, it
  // would decode that link's audio with the setup of the link before (at full scale, in the wrong
  // channels and rate). Songs joined end to end can carry the same number, as some encoders always
  // write the same one; such a link is kept under another. Each pass of a looped song opens the
  // decoder anew, so only the link just before among the kept pages counts.
  void StreamStarts(uint32_t serial, std::span<const uint8_t> body) {
    if (m_playing || body.size() < 7 || std::memcmp(body.data(), "\x01vorbis", 7) != 0) return;
    m_playing = true;
    m_ended = false;
    m_played = serial;
    m_keptAs = !m_keptBefore || serial != *m_keptBefore ? serial : *m_keptBefore == 0 ? 1 : 0;
    m_headerPackets = 0;
    ogg_stream_reset_serialno(&m_headers, static_cast<int>(serial));
  }
  bool Owns(uint32_t serial) const { return m_playing && serial == m_played; }
  // Gives a kept page of the played stream the serial number it is kept under.
  void Renumber(uint8_t* page, size_t header, size_t body) const {
    if (m_keptAs == m_played) return;
    WriteOggLe32(page + 14, m_keptAs);
    SetOggPageChecksum(page, header, page + header, body);
  }
  // The played stream's pages up to its last one. The decoder would go on decoding pages after
  // the last: each of them a last page again, every packet a page, it would take each packet's
  // audio off again inside one of its calls, on and on.
  bool Plays(uint32_t serial) const { return Owns(serial) && !m_ended; }
  void StreamEnds() { m_ended = true; }
  // A kept page of the played stream, which ends at `end` among the kept pages.
  void Page(const uint8_t* page, size_t header, size_t body, size_t end) {
    if (m_headerPackets < 0 || m_headerPackets >= 3) return;
    ogg_page view{const_cast<uint8_t*>(page), static_cast<long>(header), const_cast<uint8_t*>(page + header),
                  static_cast<long>(body)};
    if (ogg_stream_pagein(&m_headers, &view) != 0) return;
    ogg_packet packet;
    int got = 0;
    while (m_headerPackets < 3 && (got = ogg_stream_packetout(&m_headers, &packet)) != 0) {
      if (got < 0) {
        m_headerPackets = -1;  // a hole among the headers: the decoder refuses them
        return;
      }
      if (++m_headerPackets == 3) {
        m_setupWork = VorbisSetupWork({static_cast<const uint8_t*>(packet.packet), static_cast<size_t>(packet.bytes)});
      }
    }
    m_headersEnd = end;
  }
  // Where the kept pages end once the link is over: its start when its headers are not whole.
  size_t End(size_t kept) const { return !m_playing || m_headerPackets == 3 ? kept : m_start; }
  // The link's pages, once it is over and kept.
  std::optional<OggLinkPages> Pages() const {
    if (!m_playing || m_headerPackets != 3) return std::nullopt;
    return OggLinkPages{m_start, m_headersEnd, m_setupWork};
  }

 private:
  ogg_stream_state m_headers;
  bool m_playing = false;
  bool m_ended = false;  // the played stream's last page has come
  uint32_t m_played = 0;
  uint32_t m_keptAs = 0;
  std::optional<uint32_t> m_keptBefore;  // the serial number of the last link kept
  int m_headerPackets = 0;
  size_t m_start = 0;
  size_t m_headersEnd = 0;
  uint32_t m_setupWork = 0;
};

}  // namespace

OggDamage KeepWholeOggPages(std::vector<uint8_t>& bytes, std::vector<OggLinkPages>* links) {
  size_t at = 0;         // where the next page is looked for
  size_t wholeEnd = 0;   // the end of the last whole page
  size_t kept = 0;       // the end of the whole pages moved to the front
  bool skipped = false;  // bytes that are no page, or a page missing
  bool cutInside = false;
  // The streams of the link being read that have begun and not ended: serial number -> next page
  // number. A link's streams all begin before any of them goes on; the next link begins after.
  std::map<uint32_t, uint32_t> streams;
  bool inStartGroup = false;
  // Only the pages of the stream the decoder plays are kept: it would only pass over the others,
  // as many as there are, inside one call on the audio thread.
  OggLink link;
  const auto endLink = [&] {
    const size_t end = link.End(kept);
    if (end != kept) skipped = true;
    kept = end;
    if (const std::optional<OggLinkPages> pages = link.Pages(); pages && links) links->push_back(*pages);
  };
  OggChecksums checksums(bytes);
  while (at < bytes.size()) {
    const std::optional<OggPageSize> size = ReadOggPageSize(bytes, at);
    if (size && bytes.size() - at - size->header >= size->body) {
      const size_t length = size->header + size->body;
      if (checksums.PageIsWhole(at, length)) {
        if (at != wholeEnd) skipped = true;
        const uint8_t flags = bytes[at + 5];
        const uint32_t serial = ReadOggLe32(bytes, at + 14);
        const uint32_t number = ReadOggLe32(bytes, at + 18);
        const bool begins = (flags & 2) != 0;
        bool keep = link.Plays(serial);
        if (!keep && !begins && link.Owns(serial)) skipped = true;  // after the played stream's last page
        if (begins) {
          // The first page of the next link: the link before it must have ended.
          if (!inStartGroup) {
            if (!streams.empty()) skipped = true;
            streams.clear();
            endLink();
            link.Start(kept);
          }
          if (link.Owns(serial)) {
            skipped = true;  // the played stream starts twice: the decoder refuses the second start
            keep = false;
          } else {
            link.StreamStarts(serial, {&bytes[at + size->header], size->body});
            keep = link.Plays(serial);
          }
          streams[serial] = number + 1;
        } else if (const auto stream = streams.find(serial); stream != streams.end()) {
          if (number != stream->second) skipped = true;
          stream->second = number + 1;
        }
        if ((flags & 4) != 0) streams.erase(serial);
        inStartGroup = begins;
        if (keep) {
          link.Page(&bytes[at], size->header, size->body, kept + length);
          if (kept != at) std::memmove(&bytes[kept], &bytes[at], length);
          // The checksums have been read past this page and are never read back: rewriting it
          // changes none of them.
          link.Renumber(&bytes[kept], size->header, size->body);
          kept += length;
          if ((flags & 4) != 0) link.StreamEnds();
        }
        at = wholeEnd = at + length;
        continue;
      }
    } else if (at == wholeEnd && (size || IsCutOggPageHeader(bytes, at))) {
      cutInside = true;
      break;
    }
    const uint8_t* from = bytes.data() + at + 1;
    const void* next = memmem(from, bytes.size() - at - 1, "OggS", 4);
    at = next ? static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes.data()) : bytes.size();
  }
  std::vector<uint8_t> mended;
  if (cutInside && !IsCutOggPageHeader(bytes, at)) {
    const OggPageSize size = *ReadOggPageSize(bytes, at);
    const size_t room = bytes.size() - at - size.header;
    size_t sum = 0;
    size_t keepSegments = 0;
    size_t keepBody = 0;
    for (size_t i = 0; i < size.header - OGG_PAGE_HEADER; ++i) {
      const uint8_t lacing = bytes[at + OGG_PAGE_HEADER + i];
      sum += lacing;
      if (sum > room) break;
      if (lacing < 255) {  // a packet ends here
        keepSegments = i + 1;
        keepBody = sum;
      }
    }
    if (keepSegments > 0 && (bytes[at + 5] & 2) == 0 && link.Plays(ReadOggLe32(bytes, at + 14))) {
      mended.assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                    bytes.begin() + static_cast<ptrdiff_t>(at + OGG_PAGE_HEADER + keepSegments));
      mended[5] &= ~4;                                           // not the stream's last page any more
      std::fill(mended.begin() + 6, mended.begin() + 14, 0xFF);  // no end position known
      mended[26] = static_cast<uint8_t>(keepSegments);
      const auto body = bytes.begin() + static_cast<ptrdiff_t>(at + size.header);
      mended.insert(mended.end(), body, body + static_cast<ptrdiff_t>(keepBody));
      const size_t headerLength = OGG_PAGE_HEADER + keepSegments;
      SetOggPageChecksum(mended.data(), headerLength, mended.data() + headerLength, keepBody);
      // Read under the number the link's headers are gathered under, then kept under the link's.
      link.Page(mended.data(), headerLength, keepBody, kept + mended.size());
      link.Renumber(mended.data(), headerLength, keepBody);
    }
  }
  const bool trailing = wholeEnd < bytes.size();
  bytes.resize(kept);
  bytes.insert(bytes.end(), mended.begin(), mended.end());
  kept = bytes.size();
  endLink();
  bytes.resize(kept);
  // A file that stops inside a page, or after a page that is not its stream's last, is cut.
  if (cutInside || !streams.empty()) return OggDamage::Cut;
  // Bytes after the last stream's end are no cut: the song is whole.
  return skipped || trailing ? OggDamage::Broken : OggDamage::None;
}

}  // namespace t4::platform
