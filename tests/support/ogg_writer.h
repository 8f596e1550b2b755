// Ogg Vorbis files made in code with libvorbisenc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace t4::test {

// `frames` frames of a sine wave of `hz` at `amplitude` (0..1) on every channel. `headerBytes`, when
// given, receives the length of the header pages, after which the audio's pages follow. The links
// of a chain need serial numbers of their own. `quality` is the encoder's, -0.1 to 1.
std::string MakeOggSine(uint32_t rate, int channels, uint32_t frames, double hz, double amplitude,
                        size_t* headerBytes = nullptr, int serial = 1, float quality = 0.5f);
// The same with an amplitude of its own on each channel (as many channels as amplitudes), and
// nothing cut above 20 kHz.
std::string MakeOggSines(uint32_t rate, uint32_t frames, double hz, const std::vector<double>& amplitudes);

}  // namespace t4::test
