#include "platform/audio/resampler.h"

#include <samplerate.h>

#include <algorithm>

namespace t4::platform {

Resampler::Resampler(int channels) : m_channels(channels) {
  int error = 0;
  m_state = src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error);
}

Resampler::~Resampler() {
  if (m_state) src_delete(m_state);
}

void Resampler::Reset() {
  if (m_state) src_reset(m_state);
  m_ratio = 0.0;
}

Resampler::Result Resampler::Process(const float* in, size_t inFrames, float* out, size_t outFrames, double ratio,
                                     bool end) {
  Result result;
  if (!m_state) return result;
  ratio = std::clamp(ratio, RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX);
  // A new ratio takes effect at once; the converter would otherwise glide to it over the call.
  if (ratio != m_ratio) {
    src_set_ratio(m_state, ratio);
    m_ratio = ratio;
  }
  SRC_DATA data{};
  data.data_in = in;
  data.data_out = out;
  data.input_frames = static_cast<long>(inFrames);
  data.output_frames = static_cast<long>(outFrames);
  data.end_of_input = end ? 1 : 0;
  data.src_ratio = ratio;
  if (src_process(m_state, &data) != 0) return result;
  result.used = static_cast<size_t>(data.input_frames_used);
  result.made = static_cast<size_t>(data.output_frames_gen);
  return result;
}

}  // namespace t4::platform
