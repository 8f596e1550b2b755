// Vorbis songs written bit by bit, for headers no encoder writes: code books, floors and residues
// of any size, many channels, long comments, packets the decoder refuses. Their audio is silent:
// no packet codes a residue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace t4::test {

// A code book of one code length per entry (not ordered, every entry used). A lookup of type 1
// has dimension 1 (a lattice of one value per entry) or 0 (no values); type 2 has one value per
// entry and dimension. Values are one bit each.
struct VorbisBook {
  uint32_t dimensions;
  std::vector<uint32_t> lengths;
  uint32_t lookup;
};

struct VorbisSong {
  // Book 0 (two entries of dimension 1, no lookup) comes first, then these.
  std::vector<VorbisBook> books = {};
  int floorType = 1;        // one floor: type 1 without partitions, or type 0 over book 1 (needs a lookup)
  uint32_t floorOrder = 2;  // of a floor of type 0, and the points of its bark map
  uint32_t floorPoints = 64;
  bool floorUsed = false;  // a floor of type 0 in every channel of every packet (silent all the same)
  // The residues, each of `classifications` classes read with book `classBook`, no cascade.
  uint32_t residues = 1;
  uint32_t classifications = 1;
  uint32_t classBook = 0;
  int channels = 1;
  uint32_t rate = 22050;
  size_t vendorBytes = 0;      // the length of the comment header's vendor text
  uint32_t emptyComments = 0;  // comments of no bytes after it
  int audioPackets = 40;       // silent packets (of blocks of 256: 128 frames each after the first)
  // Packets the decoder refuses (a header's type bit), after the first audio packet.
  int refusedPackets = 0;
  int serial = 7;
  int blockBits = 8;  // blocks of 2^blockBits samples
  // One audio packet a page, each page marked as the stream's last, at sample position 0.
  bool everyPageLast = false;
  // The audio packets on the page of the comment and setup headers (no encoder writes this).
  bool audioWithHeaders = false;
};

constexpr int VORBIS_SONG_FRAMES_PER_PACKET = 128;

// The song's pages: the headers, then the audio from a page of its own.
std::vector<uint8_t> MakeVorbisSong(const VorbisSong& song);

}  // namespace t4::test
