/*
 * Builds Ogg Vorbis streams in memory for the tests: a sine wave of one frequency, scaled per
 * channel, is encoded with libvorbisenc's quality mode and its pages are appended to a string.
 * Encode does all the work, and MakeOggSine and MakeOggSines only choose the amplitudes, serial
 * number, quality and whether the low-pass is lifted.
 */
#include "support/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace t4::test {

namespace {

// A page is its header bytes followed directly by its body bytes.
void Append(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// Gives an empty string when the encoder cannot be set up for these channels, rate and quality.
// Otherwise it gives the header pages and then every audio page, ending with the stream's last
// page.
std::string Encode(uint32_t rate, uint32_t frames, double hz, const std::vector<double>& amplitudes,
                   size_t* headerBytes, int serial, float quality = 0.5f, bool fullBand = false) {
  const int channels = static_cast<int>(amplitudes.size());
  vorbis_info info;
  vorbis_info_init(&info);
  // The encoder cuts what lies above some 20 kHz unless told otherwise.
  double lowpassKhz = std::min(rate / 2000.0, 99.0);
  if (vorbis_encode_setup_vbr(&info, channels, static_cast<long>(rate), quality) != 0 ||
      (fullBand && vorbis_encode_ctl(&info, OV_ECTL_LOWPASS_SET, &lowpassKhz) != 0) ||
      vorbis_encode_setup_init(&info) != 0) {
    vorbis_info_clear(&info);  // what a failed setup made so far
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  std::string out;
  ogg_packet header, headerComment, headerCode;
  // The three header packets are flushed into pages of their own before any audio goes in, so
  // headerBytes counts exactly the header pages.
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);
  if (headerBytes) *headerBytes = out.size();

  float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
  for (uint32_t f = 0; f < frames; ++f) {
    // The same phase on every channel, so that channels differ only in amplitude. For example, 441
    // Hz at 44100 Hz repeats every 100 frames.
    const double v = std::sin(2.0 * M_PI * hz * f / rate);
    for (int c = 0; c < channels; ++c) buffer[c][f] = static_cast<float>(amplitudes[static_cast<size_t>(c)] * v);
  }
  vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
  // Writing zero frames marks the end of the input, so the blocks still held back come out of
  // blockout and the last packet ends the stream.
  vorbis_analysis_wrote(&dsp, 0);
  ogg_packet packet;
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page) != 0) Append(out, page);
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  // Freed in the reverse order of their set-up.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace

std::string MakeOggSine(uint32_t rate, int channels, uint32_t frames, double hz, double amplitude, size_t* headerBytes,
                        int serial, float quality) {
  // The same amplitude for each of `channels` channels.
  return Encode(rate, frames, hz, std::vector<double>(static_cast<size_t>(channels), amplitude), headerBytes, serial,
                quality);
}

std::string MakeOggSines(uint32_t rate, uint32_t frames, double hz, const std::vector<double>& amplitudes) {
  // Serial 1, quality 0.5, and the low-pass lifted to the Nyquist frequency.
  return Encode(rate, frames, hz, amplitudes, nullptr, 1, 0.5f, true);
}

}  // namespace t4::test
