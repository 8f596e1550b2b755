// A look at the code books in a song's setup headers before the decoder builds them.
#pragma once

#include <cstdint>
#include <span>

namespace t4::platform {

// False when a Vorbis stream in the file has a setup header whose code books cannot all be read,
// or one of them is not allowed by the Vorbis I layout or cannot be built by the decoder (code
// lengths that do not make a whole code tree, a value lookup over vectors of no values). The
// decoder looks at most of this only when it starts decoding, on the audio thread: there such a
// book makes it divide by zero or loop for ever. A stream whose headers never complete is left to
// the decoder, which refuses it itself.
bool VorbisBooksBuildable(std::span<const uint8_t> bytes);

}  // namespace t4::platform
