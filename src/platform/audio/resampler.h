// Band-limited rate conversion of interleaved float frames, by libsamplerate's sinc converters
// (the fastest one to lower a rate, the medium one to raise it): a whole sound ahead of its plays, or a stream as it
// comes. Nothing above the lower of the two rates' half survives, so a source above the output rate does not fold into
// the audible range and a raised one leaves no images. The output is aligned with the input:
// output frame k stands at input frame k / ratio.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

struct SRC_STATE_tag;

namespace t4::platform {

// The ratios the converter takes (output rate over input rate).
constexpr double RESAMPLE_RATIO_MIN = 1.0 / 256.0;
constexpr double RESAMPLE_RATIO_MAX = 256.0;
// How many input frames the converters look at, at most, on either side of an output frame, when
// they keep the input's rate or raise it (lowering it, this many output frames' worth).
constexpr double RESAMPLE_REACH = 47.0;

// How many times each source frame is fed to the converter: a source so far below the output rate
// that the converter's ratio cannot reach it is held frame by frame up to where it can.
inline uint32_t ResampleHoldFactor(double ratio) {
  return ratio <= RESAMPLE_RATIO_MAX ? 1 : static_cast<uint32_t>(std::ceil(ratio / RESAMPLE_RATIO_MAX));
}

// A sound converted whole by ConvertSound.
struct ConvertedSound {
  // Interleaved, llround(frames * to / from) frames, at least one.
  std::vector<float> frames;
  // What a loop hears instead, so that it joins its last frame to its first without a step: the
  // frames from `loopFrom` to the end converted with the sound's own start after its end, and,
  // once it has come round, its first frames converted with its own end before them.
  std::vector<float> loopTail;
  size_t loopFrom = 0;
  std::vector<float> loopHead;
};

// Gives `count` frames of a sound from frame `first` on, as interleaved floats, into `out`.
using SoundFrameReader = std::function<void(size_t first, size_t count, float* out)>;

// The whole of a sound of `frames` frames of `channels` channels converted from rate `from` to rate
// `to`, read a piece at a time; a ratio beyond the converter's range is reached in equal steps,
// each band-limited. The sound is taken to hold its first frame before its start and its last after
// its end, so that it starts and ends at their levels rather than rising from and falling to
// silence; the frames about a loop's seam are converted again as the loop joins them. The output is
// aligned with the input. Empty when the converter fails, or when `stop` was set (looked at
// between pieces). Throws std::bad_alloc without the memory.
std::optional<ConvertedSound> ConvertSound(const SoundFrameReader& read, size_t frames, int channels, uint32_t from,
                                           uint32_t to, const std::atomic<bool>* stop = nullptr);

// Converts a stream as it comes, by the converter of ratios below 1 (`lowering`) or of the others
// (see resampler.cpp).
class Resampler {
 public:
  // Allocates the converter's state (all the memory it ever uses); Ok() is false when that failed.
  explicit Resampler(int channels, bool lowering = false);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  bool Ok() const { return m_state != nullptr; }
  int Channels() const { return m_channels; }
  bool Lowering() const { return m_lowering; }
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
  bool m_lowering;
  double m_ratio = 0.0;
};

}  // namespace t4::platform
