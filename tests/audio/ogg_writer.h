// Ogg Vorbis files made in code with libvorbisenc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace t4::test {

// `frames` frames of a sine wave of `hz` at `amplitude` (0..1) on every channel. `headerBytes`, when
// given, receives the length of the header pages, after which the audio's pages follow. The links
// of a chain need serial numbers of their own.
std::string MakeOggSine(uint32_t rate, int channels, uint32_t frames, double hz, double amplitude,
                        size_t* headerBytes = nullptr, int serial = 1);

}  // namespace t4::test
