#include "platform/audio/resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <numeric>

namespace t4::platform {

namespace {

// How many input frames the best converter looks at on either side of an output frame, at a ratio
// of 1 or above.
constexpr double BEST_REACH = 150.0;

// One band-limited step of ConvertSound over the whole input; empty when the converter fails.
std::vector<float> ConvertStep(const std::vector<float>& in, int channels, double ratio) {
  const size_t frames = in.size() / static_cast<size_t>(channels);
  std::vector<float> out((static_cast<size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 16) *
                         static_cast<size_t>(channels));
  SRC_DATA data{};
  data.data_in = in.data();
  data.data_out = out.data();
  data.input_frames = static_cast<long>(frames);
  data.output_frames = static_cast<long>(out.size() / static_cast<size_t>(channels));
  data.end_of_input = 1;
  data.src_ratio = ratio;
  if (src_simple(&data, SRC_SINC_BEST_QUALITY, channels) != 0) return {};
  out.resize(static_cast<size_t>(data.output_frames_gen) * static_cast<size_t>(channels));
  return out;
}

}  // namespace

std::vector<float> ConvertSound(std::span<const float> in, int channels, uint32_t from, uint32_t to) {
  const auto width = static_cast<size_t>(channels);
  const size_t frames = in.size() / width;
  if (frames == 0 || from == 0 || to == 0) return {};
  const double ratio = static_cast<double>(to) / from;
  const auto want = static_cast<size_t>(std::max<long long>(std::llround(static_cast<double>(frames) * ratio), 1));
  int steps = 1;
  while (std::pow(ratio, 1.0 / steps) > RESAMPLE_RATIO_MAX || std::pow(ratio, 1.0 / steps) < RESAMPLE_RATIO_MIN)
    ++steps;
  const double step = std::pow(ratio, 1.0 / steps);
  // Held frames on either side, enough for the filter's reach at every step; where it costs little,
  // a count whose output is a whole number of frames, so that the sound's first frame falls on one.
  auto pad = static_cast<size_t>(std::ceil(BEST_REACH / std::min(ratio, 1.0)));
  const size_t whole = from / std::gcd(from, to);
  if (whole <= 4096) pad = (pad + whole - 1) / whole * whole;
  std::vector<float> padded;
  padded.reserve((frames + 2 * pad) * width);
  const auto first = in.begin();
  const auto last = in.begin() + static_cast<std::ptrdiff_t>((frames - 1) * width);
  for (size_t i = 0; i < pad; ++i) padded.insert(padded.end(), first, first + channels);
  padded.insert(padded.end(), first, last + channels);
  for (size_t i = 0; i < pad; ++i) padded.insert(padded.end(), last, last + channels);
  for (int i = 0; i < steps; ++i) {
    padded = ConvertStep(padded, channels, step);
    if (padded.empty()) return {};
  }
  const auto skip = static_cast<size_t>(std::llround(static_cast<double>(pad) * ratio));
  if (padded.size() / width < skip + want) return {};
  // Cut in place: a sound near the largest is not held twice.
  padded.resize((skip + want) * width);
  padded.erase(padded.begin(), padded.begin() + static_cast<std::ptrdiff_t>(skip * width));
  return padded;
}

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
