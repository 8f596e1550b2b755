#include "platform/ogg/vorbis_books.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <bit>
#include <optional>
#include <vector>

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

// What the decoder builds from a setup header before its first decode: it does so again at every
// link of a chain and every pass of a looped song, on the audio thread, and a setup that keeps
// within the format can ask for seconds of it there and for more stack than a thread has (a
// single book of a million entries). The setups real encoders write stay far below these (at most
// some 19,000 entries, 86,000 lookup values and 300 residue classes); at these a setup is built in
// a few milliseconds.
constexpr uint64_t VORBIS_SETUP_ENTRIES = uint64_t{1} << 15;  // code book entries, all books
constexpr uint64_t VORBIS_SETUP_VALUES = uint64_t{1} << 18;   // vector values of the lookups
constexpr uint64_t VORBIS_SETUP_CLASSES = uint64_t{1} << 12;  // partition classes of the residues
// A floor of type 0 costs, for every channel of every packet, its order times the points of its
// curve (its bark map size, and no more than half the longest block): at most this many, which
// orders of some tens over maps of a few hundred points keep well within. An order of 255 over
// 65,535 points costs tens of milliseconds for a packet of eight channels.
constexpr uint64_t VORBIS_FLOOR0_WORK = uint64_t{1} << 16;

// What a setup asks the decoder to build, counted as the limits above count it.
struct VorbisSetupSize {
  uint64_t entries = 0;
  uint64_t values = 0;
  uint64_t classes = 0;
};

// Reads the code books at the start of a setup header, keeping each one's dimension. False for a
// book the Vorbis I layout does not allow or the decoder cannot build, and for books that cannot
// be read: a book that cannot be read leaves the books behind it unread, and a stream is refused
// whole rather than played on books nobody looked at.
bool ReadVorbisBooks(VorbisBits& bits, std::vector<uint32_t>& dimensionsOfBooks, VorbisSetupSize& size) {
  const std::optional<uint32_t> books = bits.Read(8);
  if (!books) return false;
  uint64_t& allEntries = size.entries;
  uint64_t& allValues = size.values;
  for (uint32_t book = 0; book <= *books; ++book) {
    const std::optional<uint32_t> sync = bits.Read(24), dimensions = bits.Read(16), entries = bits.Read(24),
                                  ordered = bits.Read(1);
    if (!sync || !dimensions || !entries || !ordered || *sync != VORBIS_BOOK_SYNC) return false;
    if (BitLength(*dimensions) + BitLength(*entries) > VORBIS_BOOK_SIZE_BITS) return false;
    allEntries += *entries;
    if (allEntries > VORBIS_SETUP_ENTRIES) return false;
    dimensionsOfBooks.push_back(*dimensions);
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
    allValues += uint64_t{used} * *dimensions;
    if (allValues > VORBIS_SETUP_VALUES) return false;
    if (!bits.Skip(64)) return false;  // the smallest value and the step
    const std::optional<uint32_t> valueBits = bits.Read(4);
    if (!valueBits || !bits.Skip(1)) return false;
    const uint64_t values = *lookup == 1 ? LatticeValues(*entries, *dimensions) : uint64_t{*entries} * *dimensions;
    if (!bits.Skip(values * (*valueBits + 1))) return false;
  }
  return true;
}

// Reads the time transforms and floors after the books; false when they cannot be read or a floor
// of type 0 costs more than the limit.
bool ReadVorbisFloors(VorbisBits& bits) {
  const std::optional<uint32_t> transforms = bits.Read(6);
  if (!transforms || !bits.Skip(16 * (uint64_t{*transforms} + 1))) return false;
  const std::optional<uint32_t> floors = bits.Read(6);
  if (!floors) return false;
  for (uint32_t floor = 0; floor <= *floors; ++floor) {
    const std::optional<uint32_t> type = bits.Read(16);
    if (!type || *type > 1) return false;
    if (*type == 0) {
      // Order, rate, bark map size, amplitude bits and offset, then the books.
      const std::optional<uint32_t> order = bits.Read(8), rate = bits.Read(16), points = bits.Read(16);
      if (!order || !rate || !points) return false;
      if (uint64_t{*order} * std::min<uint32_t>(*points, 4096) > VORBIS_FLOOR0_WORK) return false;
      const std::optional<uint32_t> books = bits.Skip(6 + 8) ? bits.Read(4) : std::nullopt;
      if (!books || !bits.Skip(8 * (uint64_t{*books} + 1))) return false;
      continue;
    }
    const std::optional<uint32_t> partitions = bits.Read(5);
    if (!partitions) return false;
    std::vector<uint32_t> classOf(*partitions);
    uint32_t classes = 0;
    for (uint32_t& c : classOf) {
      const std::optional<uint32_t> read = bits.Read(4);
      if (!read) return false;
      c = *read;
      classes = std::max(classes, c + 1);
    }
    std::vector<uint32_t> dimensions(classes);
    for (uint32_t& d : dimensions) {
      const std::optional<uint32_t> dimension = bits.Read(3), subclasses = bits.Read(2);
      if (!dimension || !subclasses) return false;
      if (!bits.Skip((*subclasses != 0 ? 8 : 0) + (uint64_t{8} << *subclasses))) return false;
      d = *dimension + 1;
    }
    const std::optional<uint32_t> rangeBits = bits.Skip(2) ? bits.Read(4) : std::nullopt;
    if (!rangeBits) return false;
    for (uint32_t c : classOf) {
      if (!bits.Skip(uint64_t{dimensions[c]} * *rangeBits)) return false;
    }
  }
  return true;
}

// Reads the residues after the floors: false when one cannot be read, names a book there is not,
// or they ask for more partition classes than the limit. The decoder makes a table of every
// combination of classes that one read of a residue's class book can give.
bool ReadVorbisResidues(VorbisBits& bits, const std::vector<uint32_t>& dimensionsOfBooks, VorbisSetupSize& size) {
  const std::optional<uint32_t> residues = bits.Read(6);
  if (!residues) return false;
  uint64_t& allClasses = size.classes;
  for (uint32_t residue = 0; residue <= *residues; ++residue) {
    const std::optional<uint32_t> type = bits.Read(16);
    if (!type || *type > 2 || !bits.Skip(24 + 24 + 24)) return false;
    const std::optional<uint32_t> classifications = bits.Read(6), classBook = bits.Read(8);
    if (!classifications || !classBook || *classBook >= dimensionsOfBooks.size()) return false;
    uint64_t combinations = 1;
    for (uint32_t d = 0; d < dimensionsOfBooks[*classBook] && combinations <= VORBIS_SETUP_CLASSES; ++d) {
      combinations *= *classifications + 1;
    }
    allClasses += combinations;
    if (allClasses > VORBIS_SETUP_CLASSES) return false;
    uint64_t books = 0;
    for (uint32_t c = 0; c <= *classifications; ++c) {
      const std::optional<uint32_t> low = bits.Read(3), high = bits.Read(1);
      if (!low || !high) return false;
      uint32_t cascade = *low;
      if (*high != 0) {
        const std::optional<uint32_t> rest = bits.Read(5);
        if (!rest) return false;
        cascade |= *rest << 3;
      }
      books += static_cast<uint64_t>(std::popcount(cascade));
    }
    if (!bits.Skip(8 * books)) return false;
  }
  return true;
}

// True when the setup header's code books are all ones the Vorbis I layout allows and the decoder
// can build, and what they and the residues ask the decoder to build keeps within the limits.
// Anything else is refused, a packet that is no setup header or ends before its residues as well.
bool VorbisSetupSound(std::span<const uint8_t> packet, VorbisSetupSize& size) {
  if (packet.size() < 7 || std::memcmp(packet.data(), "\x05vorbis", 7) != 0) return false;
  VorbisBits bits(packet.subspan(7));
  std::vector<uint32_t> dimensionsOfBooks;
  return ReadVorbisBooks(bits, dimensionsOfBooks, size) && ReadVorbisFloors(bits) &&
         ReadVorbisResidues(bits, dimensionsOfBooks, size);
}

// Whether the identification header's channels and rate are within the limits; a header without
// channels or rate is no Vorbis stream at all.
VorbisHeaders VorbisFormatPlayable(std::span<const uint8_t> packet, VorbisFormat& format) {
  if (packet.size() < 16) return VorbisHeaders::Unplayable;
  format.channels = packet[11];
  format.rate = packet[12] | packet[13] << 8 | packet[14] << 16 | static_cast<uint32_t>(packet[15]) << 24;
  if (format.channels < 1 || format.rate < 1) return VorbisHeaders::Unplayable;
  if (format.channels > VORBIS_CHANNELS_MAX) return VorbisHeaders::TooManyChannels;
  if (format.rate > VORBIS_RATE_MAX) return VorbisHeaders::RateTooHigh;
  return VorbisHeaders::Playable;
}

// The count of comments a comment header declares; nothing when the packet is no comment header
// or ends before the count (the decoder refuses it then).
std::optional<uint32_t> VorbisCommentCount(std::span<const uint8_t> packet) {
  // The type and name, the vendor text's length and the vendor text, then the count.
  constexpr size_t FIXED = 7 + 4 + 4;
  if (packet.size() < FIXED || std::memcmp(packet.data(), "\x03vorbis", 7) != 0) return std::nullopt;
  const auto le32 = [&](size_t at) {
    return packet[at] | packet[at + 1] << 8 | packet[at + 2] << 16 | static_cast<uint32_t>(packet[at + 3]) << 24;
  };
  const uint32_t vendor = le32(7);
  if (vendor > packet.size() - FIXED) return std::nullopt;
  return le32(11 + size_t{vendor});
}

// The setup header of the stream the decoder takes from each group of starting pages: the first
// stream there whose first packet is a Vorbis identification header.
class SetupHeaderFinder {
 public:
  SetupHeaderFinder() { ogg_stream_init(&m_stream, 0); }
  ~SetupHeaderFinder() { ogg_stream_clear(&m_stream); }
  SetupHeaderFinder(const SetupHeaderFinder&) = delete;
  SetupHeaderFinder& operator=(const SetupHeaderFinder&) = delete;

  // Playable until a stream the decoder would play has come whose headers are not.
  VorbisHeaders Page(ogg_page& page) {
    const bool starts = ogg_page_bos(&page) != 0;
    if (starts && !m_inStartGroup) m_tracking = false;  // the next link of a chain
    m_inStartGroup = starts;
    if (starts && !m_tracking) {
      ogg_stream_reset_serialno(&m_stream, ogg_page_serialno(&page));
      ogg_stream_pagein(&m_stream, &page);
      ogg_packet packet;
      m_tracking = ogg_stream_packetout(&m_stream, &packet) > 0 && packet.bytes >= 7 &&
                   std::memcmp(packet.packet, "\x01vorbis", 7) == 0;
      if (m_tracking) {
        const VorbisHeaders format = VorbisFormatPlayable({packet.packet, static_cast<size_t>(packet.bytes)}, m_format);
        if (format != VorbisHeaders::Playable) return format;
      }
      m_packets = 1;
      m_headerBytes = 0;
    } else if (m_tracking && m_packets < 3 && ogg_page_serialno(&page) == m_stream.serialno) {
      ogg_stream_pagein(&m_stream, &page);
    } else {
      return VorbisHeaders::Playable;
    }
    ogg_packet packet;
    int got = 0;
    while (m_tracking && m_packets < 3 && (got = ogg_stream_packetout(&m_stream, &packet)) != 0) {
      // A hole among the headers makes the decoder refuse them.
      if (got < 0) {
        m_tracking = false;
        break;
      }
      // The decoder reads the comments and the setup again at every link and every pass.
      m_headerBytes += static_cast<size_t>(packet.bytes);
      if (m_headerBytes > VORBIS_HEADERS_MAX) return VorbisHeaders::TooLarge;
      const std::span<const uint8_t> bytes{static_cast<const uint8_t*>(packet.packet),
                                           static_cast<size_t>(packet.bytes)};
      if (++m_packets == 2) {
        const std::optional<uint32_t> comments = VorbisCommentCount(bytes);
        if (comments && *comments > VORBIS_COMMENTS_MAX) return VorbisHeaders::TooManyComments;
      } else if (m_packets == 3) {
        m_tracking = false;
        VorbisSetupSize size;
        if (!VorbisSetupSound(bytes, size)) return VorbisHeaders::Unplayable;
      }
    }
    return VorbisHeaders::Playable;
  }
  const VorbisFormat& Format() const { return m_format; }

 private:
  ogg_stream_state m_stream;
  bool m_inStartGroup = false;
  bool m_tracking = false;
  int m_packets = 0;
  size_t m_headerBytes = 0;  // of the comment and setup headers
  VorbisFormat m_format;     // of the last stream whose headers started
};

}  // namespace

VorbisHeaders CheckVorbisHeaders(std::span<const uint8_t> bytes, VorbisFormat* refused) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  SetupHeaderFinder finder;
  VorbisHeaders found = VorbisHeaders::Playable;
  constexpr size_t CHUNK = 65536;
  for (size_t at = 0; found == VorbisHeaders::Playable && at < bytes.size();) {
    const size_t length = std::min(CHUNK, bytes.size() - at);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(length));
    if (!buffer) break;
    std::memcpy(buffer, bytes.data() + at, length);
    ogg_sync_wrote(&sync, static_cast<long>(length));
    at += length;
    ogg_page page;
    int got = 0;
    while (found == VorbisHeaders::Playable && (got = ogg_sync_pageout(&sync, &page)) != 0) {
      if (got > 0) found = finder.Page(page);
    }
  }
  ogg_sync_clear(&sync);
  if (refused && (found == VorbisHeaders::TooManyChannels || found == VorbisHeaders::RateTooHigh))
    *refused = finder.Format();
  return found;
}

uint32_t VorbisSetupWork(std::span<const uint8_t> setup) {
  VorbisSetupSize size;
  if (!VorbisSetupSound(setup, size)) return VORBIS_SETUP_WORK_MAX;
  // Each limit's share, rounded up.
  const auto share = [](uint64_t count, uint64_t limit) {
    return static_cast<uint32_t>((count * VORBIS_SETUP_WORK_SHARE + limit - 1) / limit);
  };
  return share(size.entries, VORBIS_SETUP_ENTRIES) + share(size.values, VORBIS_SETUP_VALUES) +
         share(size.classes, VORBIS_SETUP_CLASSES);
}

}  // namespace t4::platform
