#include "platform/audio/resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <numeric>
#include <utility>

namespace t4::platform {

namespace {

// The converter for a ratio: lowering a rate, the fastest sinc converter, whose band (80 % of the
// output's half, up to 17.6 kHz at 44.1 kHz) loses only the top of what the output carries, and which
// costs a third of the medium one where a sinc costs most (its reach grows as the ratio falls);
// raising one, the medium converter, whose band (90 %) is of the source's own half, where an
// effect's sound lies (the fastest one would dull a 22.05 kHz effect above 8.8 kHz). Both keep
// images and folds 97 dB down.
inline int ResampleQuality(double ratio) { return ratio < 1.0 ? SRC_SINC_FASTEST : SRC_SINC_MEDIUM_QUALITY; }

// A whole sound goes through the converter this many frames at a time, and comes out this many.
constexpr size_t PIECE_FRAMES = 4096;
// Given for no input, where the converter wants a pointer that overlaps nothing.
const float NO_INPUT[2] = {0.0f, 0.0f};

// The converters of ConvertSound, one for each of its equal steps, fed in pieces; a copy goes on
// from where the original stands.
class ConverterChain {
 public:
  using Sink = std::function<void(const float* frames, size_t count)>;

  ConverterChain(int channels, int steps, double step) : m_channels(channels), m_step(step) {
    for (int i = 0; i < steps; ++i) {
      int error = 0;
      m_states.push_back(src_new(ResampleQuality(step), channels, &error));
      if (!m_states.back()) return;
    }
    m_out.assign(m_states.size(), std::vector<float>(PIECE_FRAMES * static_cast<size_t>(channels)));
  }
  ConverterChain(const ConverterChain& other) : m_channels(other.m_channels), m_step(other.m_step) {
    for (SRC_STATE* state : other.m_states) {
      int error = 0;
      m_states.push_back(state ? src_clone(state, &error) : nullptr);
      if (!m_states.back()) return;
    }
    m_out = other.m_out;
  }
  ConverterChain& operator=(const ConverterChain&) = delete;
  ~ConverterChain() {
    for (SRC_STATE* state : m_states) {
      if (state) src_delete(state);
    }
  }
  bool Ok() const { return !m_states.empty() && m_states.back() != nullptr; }

  // Takes all of `count` frames (with `end`, the last of the sound) through every step; what the
  // last step makes goes to `sink`. False when a converter fails.
  bool Feed(const float* in, size_t count, bool end, const Sink& sink) { return FeedStep(0, in, count, end, sink); }

 private:
  bool FeedStep(size_t index, const float* in, size_t count, bool end, const Sink& sink) {
    if (index == m_states.size()) {
      if (count > 0) sink(in, count);
      return true;
    }
    std::vector<float>& out = m_out[index];
    const auto width = static_cast<size_t>(m_channels);
    size_t used = 0;
    for (;;) {
      SRC_DATA data{};
      data.data_in = count > used ? in + used * width : NO_INPUT;
      data.input_frames = static_cast<long>(count - used);
      data.data_out = out.data();
      data.output_frames = static_cast<long>(PIECE_FRAMES);
      data.end_of_input = end ? 1 : 0;
      data.src_ratio = m_step;
      if (src_process(m_states[index], &data) != 0) return false;
      used += static_cast<size_t>(data.input_frames_used);
      const auto made = static_cast<size_t>(data.output_frames_gen);
      if (made > 0 && !FeedStep(index + 1, out.data(), made, false, sink)) return false;
      if (used >= count && (!end || made == 0)) break;
      // A converter that neither takes nor gives has failed.
      if (data.input_frames_used == 0 && made == 0) return false;
    }
    return !end || FeedStep(index + 1, NO_INPUT, 0, true, sink);
  }

  int m_channels;
  double m_step;
  std::vector<SRC_STATE*> m_states;
  std::vector<std::vector<float>> m_out;  // each step's output, the next one's input
};

}  // namespace

std::optional<ConvertedSound> ConvertSound(const SoundFrameReader& read, size_t frames, int channels, uint32_t from,
                                           uint32_t to, const std::atomic<bool>* stop) {
  const auto width = static_cast<size_t>(channels);
  if (frames == 0 || from == 0 || to == 0) return std::nullopt;
  const double ratio = static_cast<double>(to) / from;
  const auto want = static_cast<size_t>(std::max<long long>(std::llround(static_cast<double>(frames) * ratio), 1));
  int steps = 1;
  while (std::pow(ratio, 1.0 / steps) > RESAMPLE_RATIO_MAX || std::pow(ratio, 1.0 / steps) < RESAMPLE_RATIO_MIN)
    ++steps;
  ConverterChain chain(channels, steps, std::pow(ratio, 1.0 / steps));
  if (!chain.Ok()) return std::nullopt;
  // Held frames on either side, enough for the filter's reach at every step; where it costs little,
  // a count whose output is a whole number of frames, so that the sound's first frame falls on one.
  auto pad = static_cast<size_t>(std::ceil(RESAMPLE_REACH / std::min(ratio, 1.0)));
  const size_t whole = from / std::gcd(from, to);
  if (whole <= 4096) pad = (pad + whole - 1) / whole * whole;
  const auto skip = static_cast<size_t>(std::llround(static_cast<double>(pad) * ratio));

  // What the converter makes, frame `made` on, cut to the sound's own frames.
  const auto keeper = [&](std::vector<float>& into, size_t& made) {
    return [&into, &made, skip, want, width](const float* p, size_t count) {
      const size_t first = std::clamp(made, skip, skip + want);
      const size_t last = std::clamp(made + count, skip, skip + want);
      if (last > first) into.insert(into.end(), p + (first - made) * width, p + (last - made) * width);
      made += count;
    };
  };
  ConvertedSound sound;
  sound.frames.reserve(want * width);
  size_t made = 0;
  const ConverterChain::Sink keep = keeper(sound.frames, made);
  std::vector<float> piece(PIECE_FRAMES * width);
  // `count` frames of the sound from `first` on, wrapping past its end, or `count` copies of the one
  // frame `first` (`held`).
  const auto feed = [&](ConverterChain& into, size_t first, size_t count, bool held, bool end,
                        const ConverterChain::Sink& sink) {
    if (held) {
      read(first, 1, piece.data());
      for (size_t f = 1; f < std::min(count, PIECE_FRAMES); ++f)
        std::copy_n(piece.data(), width, piece.data() + f * width);
    }
    for (size_t done = 0; done < count || (end && count == 0);) {
      if (stop && stop->load(std::memory_order_relaxed)) return false;
      const size_t at = (first + done) % frames;
      const size_t n = std::min({count - done, PIECE_FRAMES, held ? PIECE_FRAMES : frames - at});
      if (!held) read(at, n, piece.data());
      done += n;
      if (!into.Feed(piece.data(), n, end && done >= count, sink)) return false;
      if (n == 0) break;
    }
    return true;
  };
  if (!feed(chain, 0, pad, true, false, keep) || !feed(chain, 0, frames, false, false, keep)) return std::nullopt;
  // From here a loop goes on into its own start, a single play holds its last frame.
  ConverterChain loop(chain);
  if (!loop.Ok()) return std::nullopt;
  size_t loopMade = made;
  sound.loopFrom = std::clamp(made, skip, skip + want) - skip;
  sound.loopTail.reserve((want - sound.loopFrom) * width);
  if (!feed(chain, frames - 1, pad, true, true, keep) ||
      !feed(loop, 0, pad, false, true, keeper(sound.loopTail, loopMade)))
    return std::nullopt;
  // A loop's start after its end, as far as the converter's reach.
  ConverterChain head(channels, steps, std::pow(ratio, 1.0 / steps));
  const size_t headFrames = std::min(want, skip);
  size_t headMade = 0;
  const ConverterChain::Sink keepHead = keeper(sound.loopHead, headMade);
  if (!head.Ok() || !feed(head, frames - pad % frames, pad, false, false, keepHead) ||
      !feed(head, 0, static_cast<size_t>(std::ceil(static_cast<double>(headFrames) / ratio)) + 2 * pad, false, true,
            keepHead))
    return std::nullopt;
  if (sound.frames.size() != want * width || sound.loopTail.size() != (want - sound.loopFrom) * width ||
      sound.loopHead.size() < headFrames * width)
    return std::nullopt;
  sound.loopHead.resize(headFrames * width);
  return sound;
}

Resampler::Resampler(int channels, bool lowering) : m_channels(channels), m_lowering(lowering) {
  int error = 0;
  m_state = src_new(ResampleQuality(lowering ? 0.5 : 1.0), channels, &error);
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
