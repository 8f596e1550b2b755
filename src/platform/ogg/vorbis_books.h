// A look at the code books in a song's setup headers before the decoder builds them.
#pragma once

#include <cstdint>
#include <span>

namespace t4::platform {

// False when a Vorbis stream in the file has a code book whose code lengths do not make a whole
// code tree. The decoder refuses such a book only when it starts decoding, and on its next try it
// builds the rest of its tables over the books it had cleared: it divides by zero on the audio
// that follows. A file it refuses already at its headers counts as true here.
bool VorbisBooksBuildable(std::span<const uint8_t> bytes);

}  // namespace t4::platform
