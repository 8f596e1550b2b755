#include "platform/ogg/vorbis_books.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace t4::platform {

namespace {

constexpr uint32_t VORBIS_BOOK_SYNC = 0x564342;

// The bits of a Vorbis header packet, each byte from its lowest bit up.
class VorbisBits {
 public:
  explicit VorbisBits(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

  // Nothing when the packet ends first.
  std::optional<uint32_t> Read(int count) {
    if (!Has(static_cast<uint64_t>(count))) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++m_at) value |= static_cast<uint32_t>(m_bytes[m_at >> 3] >> (m_at & 7) & 1) << i;
    return value;
  }
  bool Skip(uint64_t count) {
    if (!Has(count)) return false;
    m_at += count;
    return true;
  }

 private:
  bool Has(uint64_t count) const { return m_bytes.size() * 8 - m_at >= count; }

  std::span<const uint8_t> m_bytes;
  uint64_t m_at = 0;
};

int BitLength(uint32_t value) {
  int bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

// The greatest count whose power `dimensions` stays within `entries` (dimensions >= 1).
uint64_t LatticeValues(uint32_t entries, uint32_t dimensions) {
  const auto fits = [&](uint64_t count) {
    uint64_t power = 1;
    for (uint32_t d = 0; d < dimensions; ++d) {
      power *= count;
      if (power > entries) return false;
    }
    return true;
  };
  if (entries == 0) return 0;
  // A guess from floating point, made exact by integers.
  auto count = static_cast<uint64_t>(std::pow(static_cast<double>(entries), 1.0 / dimensions));
  count = std::max<uint64_t>(count, 1);
  while (count > 1 && !fits(count)) --count;
  while (fits(count + 1)) ++count;
  return count;
}

// The decoder refuses a book whose dimensions and entries need more than this many bits together.
constexpr int VORBIS_BOOK_SIZE_BITS = 24;

// True when every code book at the start of a setup header packet is one the Vorbis I layout
// allows and the decoder can build. Anything else is refused, a packet that is no setup header or
// ends inside its books as well: a book that cannot be read leaves the books behind it unread, and
// a stream is refused whole rather than played on books nobody looked at.
bool VorbisBooksSound(std::span<const uint8_t> packet) {
  if (packet.size() < 7 || std::memcmp(packet.data(), "\x05vorbis", 7) != 0) return false;
  VorbisBits bits(packet.subspan(7));
  const std::optional<uint32_t> books = bits.Read(8);
  if (!books) return false;
  for (uint32_t book = 0; book <= *books; ++book) {
    const std::optional<uint32_t> sync = bits.Read(24), dimensions = bits.Read(16), entries = bits.Read(24),
                                  ordered = bits.Read(1);
    if (!ordered || *sync != VORBIS_BOOK_SYNC) return false;
    if (BitLength(*dimensions) + BitLength(*entries) > VORBIS_BOOK_SIZE_BITS) return false;
    // The code lengths as shares of the code tree, in units of 2^-32: a whole tree holds 2^32.
    uint64_t tree = 0;
    uint32_t used = 0;
    if (*ordered == 0) {
      const std::optional<uint32_t> sparse = bits.Read(1);
      if (!sparse) return false;
      for (uint32_t entry = 0; entry < *entries; ++entry) {
        if (*sparse) {
          const std::optional<uint32_t> present = bits.Read(1);
          if (!present) return false;
          if (*present == 0) continue;
        }
        const std::optional<uint32_t> length = bits.Read(5);
        if (!length) return false;
        tree += uint64_t{1} << (31 - *length);
        ++used;
      }
    } else {
      const std::optional<uint32_t> first = bits.Read(5);
      if (!first) return false;
      for (uint32_t entry = 0, length = *first + 1; entry < *entries; ++length) {
        const std::optional<uint32_t> count = bits.Read(BitLength(*entries - entry));
        if (!count || length > 32 || *count > *entries - entry) return false;
        tree += uint64_t{*count} << (32 - length);
        used += *count;
        entry += *count;
      }
    }
    // A single code needs no tree; any other book must fill its tree exactly.
    if (used > 1 && tree != uint64_t{1} << 32) return false;
    const std::optional<uint32_t> lookup = bits.Read(4);
    if (!lookup || *lookup > 2) return false;
    if (*lookup == 0) continue;
    // Vectors of no values: the decoder would look for the lattice's size for ever, or step
    // through the audio by nothing.
    if (*dimensions == 0) return false;
    if (!bits.Skip(64)) return false;  // the smallest value and the step
    const std::optional<uint32_t> valueBits = bits.Read(4);
    if (!valueBits || !bits.Skip(1)) return false;
    const uint64_t values = *lookup == 1 ? LatticeValues(*entries, *dimensions) : uint64_t{*entries} * *dimensions;
    if (!bits.Skip(values * (*valueBits + 1))) return false;
  }
  return true;
}

// The setup header of the stream the decoder takes from each group of starting pages: the first
// stream there whose first packet is a Vorbis identification header.
class SetupHeaderFinder {
 public:
  SetupHeaderFinder() { ogg_stream_init(&m_stream, 0); }
  ~SetupHeaderFinder() { ogg_stream_clear(&m_stream); }
  SetupHeaderFinder(const SetupHeaderFinder&) = delete;
  SetupHeaderFinder& operator=(const SetupHeaderFinder&) = delete;

  // False once a setup header with a book that is not sound has come.
  bool Page(ogg_page& page) {
    const bool starts = ogg_page_bos(&page) != 0;
    if (starts && !m_inStartGroup) m_tracking = false;  // the next link of a chain
    m_inStartGroup = starts;
    if (starts && !m_tracking) {
      ogg_stream_reset_serialno(&m_stream, ogg_page_serialno(&page));
      ogg_stream_pagein(&m_stream, &page);
      ogg_packet packet;
      m_tracking = ogg_stream_packetout(&m_stream, &packet) > 0 && packet.bytes >= 7 &&
                   std::memcmp(packet.packet, "\x01vorbis", 7) == 0;
      m_packets = 1;
    } else if (m_tracking && m_packets < 3 && ogg_page_serialno(&page) == m_stream.serialno) {
      ogg_stream_pagein(&m_stream, &page);
    } else {
      return true;
    }
    ogg_packet packet;
    int got = 0;
    while (m_tracking && m_packets < 3 && (got = ogg_stream_packetout(&m_stream, &packet)) != 0) {
      // A hole among the headers makes the decoder refuse them.
      if (got < 0) {
        m_tracking = false;
        break;
      }
      if (++m_packets == 3) {
        m_tracking = false;
        const auto* bytes = static_cast<const uint8_t*>(packet.packet);
        if (!VorbisBooksSound({bytes, static_cast<size_t>(packet.bytes)})) return false;
      }
    }
    return true;
  }

 private:
  ogg_stream_state m_stream;
  bool m_inStartGroup = false;
  bool m_tracking = false;
  int m_packets = 0;
};

}  // namespace

bool VorbisBooksBuildable(std::span<const uint8_t> bytes) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  SetupHeaderFinder finder;
  bool buildable = true;
  constexpr size_t CHUNK = 65536;
  for (size_t at = 0; buildable && at < bytes.size();) {
    const size_t length = std::min(CHUNK, bytes.size() - at);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(length));
    if (!buffer) break;
    std::memcpy(buffer, bytes.data() + at, length);
    ogg_sync_wrote(&sync, static_cast<long>(length));
    at += length;
    ogg_page page;
    int got = 0;
    while (buildable && (got = ogg_sync_pageout(&sync, &page)) != 0) {
      if (got > 0) buildable = finder.Page(page);
    }
  }
  ogg_sync_clear(&sync);
  return buildable;
}

}  // namespace t4::platform
