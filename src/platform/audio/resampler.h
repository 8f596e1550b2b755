// Band-limited rate conversion of interleaved float frames by libsoxr's high-quality converter: a
// whole sound ahead of its plays, or a stream as it comes. Nothing above the lower of the two rates'
// half survives, so a source above the output rate does not fold into the audible range and a
// raised one leaves no images (both lie some 140 dB down, below the 16 bits a sound is kept in). The output is aligned
// with the input: output frame k stands at input frame k / ratio.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/sound_pages.h"

struct soxr;

namespace t4::platform {

class LibraryMemory;

// The ratios the converter is given (output rate over input rate): every playable rate reaches
// every render rate in one step.
constexpr double RESAMPLE_RATIO_MIN = 1.0 / 256.0;
constexpr double RESAMPLE_RATIO_MAX = 1024.0;
// How many input frames the converter looks at, at most, on either side of an output frame, when
// it keeps the input's rate or raises it (lowering it, this many output frames' worth).
constexpr double RESAMPLE_REACH = 128.0;

// How many times each source frame is fed to the converter: a source so far below the output rate
// that the converter's ratio cannot reach it is held frame by frame up to where it can.
inline uint32_t ResampleHoldFactor(double ratio) {
  return ratio <= RESAMPLE_RATIO_MAX ? 1 : static_cast<uint32_t>(std::ceil(ratio / RESAMPLE_RATIO_MAX));
}

// A converted sample: 16 bits, as the sources and the output are, rounded and held within range.
// Kept so, a converted sound takes half the memory of floats, and that memory is most of what
// converting costs.
inline int16_t ConvertedSample(float x) {
  const float scaled = std::clamp(x * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<int16_t>(scaled + (scaled >= 0.0f ? 0.5f : -0.5f));
}
inline float ConvertedValue(int16_t sample) { return static_cast<float>(sample) / 32768.0f; }

// A sound converted whole by ConvertSound.
struct ConvertedSound {
  // Interleaved, llround(frames * to / from) frames, at least one.
  std::vector<int16_t, SoundPagesAllocator<int16_t>> frames;
  // What a loop hears instead, so that it joins its last frame to its first without a step: the
  // frames from `loopFrom` to the end converted with the sound's own start after its end, and,
  // once it has come round, its first frames converted with its own end before them.
  std::vector<int16_t> loopTail;
  size_t loopFrom = 0;
  std::vector<int16_t> loopHead;
};

// Gives `count` frames of a sound from frame `first` on, as interleaved floats, into `out`.
using SoundFrameReader = std::function<void(size_t first, size_t count, float* out)>;

// The whole of a sound of `frames` frames of `channels` channels converted from rate `from` to rate
// `to`, read a piece at a time. The sound is taken to hold its first frame before its start and its
// last after its end, so that it starts and ends at their levels rather than rising from and
// falling to silence; the frames about a loop's seam are converted again as the loop joins them.
// The output is aligned with the input. Empty when the converter refuses the rates or fails, and
// when `stop`, asked between pieces, says to stop (nothing more is converted then). Throws
// std::bad_alloc without the memory.
std::optional<ConvertedSound> ConvertSound(const SoundFrameReader& read, size_t frames, int channels, uint32_t from,
                                           uint32_t to, const std::function<bool()>& stop = {});

// Converts a stream as it comes, at one ratio from one Reset to the next.
class Resampler {
 public:
  explicit Resampler(int channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  int Channels() const { return m_channels; }
  // The ratio the converter is made for (0 before one is made).
  double Ratio() const { return m_ratio; }
  // Makes the converter for `ratio` (clamped to the converter's range) unless it is made for it
  // already; ready for a fresh stream. False when that failed. The converter's memory is taken
  // with the resampler: neither this nor the other calls allocate.
  bool Prepare(double ratio);
  // Forgets every frame taken: the next output starts afresh. Makes the converter again (which
  // takes its time) unless nothing was converted since it was made.
  void Reset();
  // Made for its ratio, and nothing converted since: Prepare at that ratio takes no time.
  bool Fresh() const { return m_state && m_fresh; }

  struct Result {
    size_t used = 0;  // input frames taken (the converter keeps what it still needs of them)
    size_t made = 0;  // output frames written
  };
  // Converts at `ratio` (clamped to the converter's range); a ratio other than the one the
  // converter is made for makes it afresh (Prepare) and starts a new stream. With `end`, no input
  // follows this one: the converter gives out its tail, and a call that makes nothing means it is
  // all out.
  Result Process(const float* in, size_t inFrames, float* out, size_t outFrames, double ratio, bool end);

 private:
  std::unique_ptr<LibraryMemory> m_memory;
  soxr* m_state = nullptr;
  int m_channels;
  bool m_fresh = false;  // made, and nothing converted since
  double m_ratio = 0.0;
  bool m_ending = false;  // the end has been given: only the tail comes out now
};

}  // namespace t4::platform
