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
// The most bytes of a link's comment and setup headers together: the decoder reads them again at
// every link and every pass of a looped song.
constexpr size_t VORBIS_HEADERS_MAX = size_t{1} << 20;

// False when a Vorbis stream the decoder would play in the file has a setup header whose code
// books cannot all be read, or one of them is not allowed by the Vorbis I layout or cannot be
// built by the decoder (code lengths that do not make a whole code tree, a value lookup over
// vectors of no values), or the books and residues ask the decoder to build more than it can
// within a few milliseconds; also when the stream has more channels, a higher rate or larger
// headers than the limits above. The decoder looks at most of this only when it starts decoding,
// on the audio thread: there such a book makes it divide by zero, loop for ever or overrun its
// stack. A stream whose headers never complete is left to the decoder, which refuses it itself.
bool VorbisBooksBuildable(std::span<const uint8_t> bytes);

}  // namespace t4::platform
