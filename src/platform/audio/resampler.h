// Band-limited rate conversion of interleaved float frames, by libsamplerate's sinc converters: a
// whole sound at once at the best quality, or a stream as it comes at medium quality. Nothing above
// the lower of the two rates' half survives, so a source above the output rate does not fold into
// the audible range and a raised one leaves no images. The output is aligned with the input:
// output frame k stands at input frame k / ratio.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct SRC_STATE_tag;

namespace t4::platform {

// The ratios the converter takes (output rate over input rate).
constexpr double RESAMPLE_RATIO_MIN = 1.0 / 256.0;
constexpr double RESAMPLE_RATIO_MAX = 256.0;
// How many input frames the converter looks at on either side of an output frame, when it keeps
// the input's rate or raises it (lowering it, this many output frames' worth).
constexpr double RESAMPLE_REACH = 47.0;

// How many times each source frame is fed to the converter: a source so far below the output rate
// that the converter's ratio cannot reach it is held frame by frame up to where it can.
inline uint32_t ResampleHoldFactor(double ratio) {
  return ratio <= RESAMPLE_RATIO_MAX ? 1 : static_cast<uint32_t>(std::ceil(ratio / RESAMPLE_RATIO_MAX));
}

// The whole of a sound of `channels` channels converted at once from rate `from` to rate `to`, at
// the converter's best quality; a ratio beyond the converter's range is reached in equal steps,
// each band-limited. The sound is taken to hold its first frame before its start and its last after
// its end, so that it starts and ends at their levels rather than rising from and falling to
// silence (and a loop joins its last frame to its first as the file does). Gives
// llround(frames * to / from) frames, at least one, aligned with the input; none when the converter
// fails. Throws std::bad_alloc without the memory.
std::vector<float> ConvertSound(std::span<const float> in, int channels, uint32_t from, uint32_t to);

// Converts a stream as it comes, at medium quality.
class Resampler {
 public:
  // Allocates the converter's state (all the memory it ever uses); Ok() is false when that failed.
  explicit Resampler(int channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  bool Ok() const { return m_state != nullptr; }
  int Channels() const { return m_channels; }
  // Forgets every frame taken: the next output starts afresh.
  void Reset();

  struct Result {
    size_t used = 0;  // input frames taken (the converter keeps what it still needs of them)
    size_t made = 0;  // output frames written
  };
  // Converts at `ratio` (clamped to the converter's range). With `end`, no input follows this
  // one: the converter gives out its tail, and a call that makes nothing means it is all out.
  Result Process(const float* in, size_t inFrames, float* out, size_t outFrames, double ratio, bool end);

 private:
  SRC_STATE_tag* m_state = nullptr;
  int m_channels;
  double m_ratio = 0.0;
};

}  // namespace t4::platform
