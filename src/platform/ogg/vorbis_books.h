// A look at the code books in a song's setup headers before the decoder builds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace t4::platform {

// The most channels and the highest rate of a song's links. The decoder works through every
// channel of every frame: a small file of many channels at a high rate would ask it, on the audio
// thread, for more than the mixer can wait.
constexpr int VORBIS_CHANNELS_MAX = 8;
constexpr uint32_t VORBIS_RATE_MAX = 192000;
// The most bytes of a link's comment and setup headers together, and the most comments: the
// decoder reads the headers again at every link and every pass of a looped song, on the audio
// thread, and makes a block of memory for each comment there, empty or not (a megabyte of empty
// comments is some 260,000 of them). Tags as players and editors write them run to some tens.
constexpr size_t VORBIS_HEADERS_MAX = size_t{1} << 20;
constexpr uint32_t VORBIS_COMMENTS_MAX = 4096;

// What a look at a song's Vorbis headers finds.
enum class VorbisHeaders {
  Playable,
  Unplayable,       // a setup the decoder cannot or must not be given, or no channels or rate
  TooManyChannels,  // more channels than VORBIS_CHANNELS_MAX
  RateTooHigh,      // a rate above VORBIS_RATE_MAX
  TooLarge,         // comment and setup headers of more bytes than allowed
  TooManyComments,  // more comments than allowed
};

// The channels and rate of a stream's identification header.
struct VorbisFormat {
  uint32_t channels = 0;
  uint32_t rate = 0;
};

// Unplayable when a Vorbis stream the decoder would play in the file has a setup header whose code
// books cannot all be read, or one of them is not allowed by the Vorbis I layout or cannot be
// built by the decoder (code lengths that do not make a whole code tree, a value lookup over
// vectors of no values), or the books and residues ask the decoder to build more than it can
// within a few milliseconds. TooManyChannels or RateTooHigh for a stream beyond those limits (the
// channels named first), with its format in `refused` when given. TooLarge or TooManyComments for
// headers beyond theirs. The decoder looks at most
// of this only when it starts decoding, on the audio thread: there such a book makes it divide by
// zero, loop for ever or overrun its stack. A stream whose headers never complete is left to the
// decoder, which refuses it itself.
VorbisHeaders CheckVorbisHeaders(std::span<const uint8_t> bytes, VorbisFormat* refused = nullptr);

// What building a setup header asks of the decoder: the shares of the limits on code book entries,
// lookup values and residue classes it takes, each share counted up to VORBIS_SETUP_WORK_SHARE.
// Header bytes say little of it: a few bytes of ordered code lengths declare thousands of entries.
// A setup that cannot be read counts as one at every limit.
constexpr uint32_t VORBIS_SETUP_WORK_SHARE = 1024;
constexpr uint32_t VORBIS_SETUP_WORK_MAX = 3 * VORBIS_SETUP_WORK_SHARE;
uint32_t VorbisSetupWork(std::span<const uint8_t> setup);

}  // namespace t4::platform
