// The converter itself: a whole sound converted ahead of its plays (ConvertSound, in passes over
// the sound and about its loop's seam) and a stream converted as it comes (Resampler), both by
// libsoxr, each converter with memory of its own (converter_memory.h).
#include "platform/audio/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/audio/converter_memory.h"

namespace t4::platform {

namespace {

// libsoxr's high quality (20 bits): every image and fold lies some 140 dB below full scale, far under
// what a 16-bit source carries, at half the cost of its very high quality.
// A stream's converter works in smaller blocks than the default, so that it takes fewer frames ahead
// of what it gives out (some 450 rather than 960): a song's short links and passes need fewer turns
// of its decoder before they are heard.
// Made with the memory of the converter at work on the thread (LibraryMemoryScope), after
// RedirectLibraryAllocations.
soxr_t MakeConverter(double from, double to, int channels, bool stream = false) {
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // One thread, the caller's: a thread of the library's own would allocate outside the converter's
  // memory scope, and give back into the heap what the scope took from the converter's memory.
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  if (stream) {
    runtime.log2_min_dft_size = 6;
    runtime.log2_large_dft_size = 10;
  }
  soxr_error_t error = nullptr;
  soxr_t state = soxr_create(from, to, static_cast<unsigned>(channels), &error, nullptr, &quality, &runtime);
  if (error && state) {
    soxr_delete(state);
    return nullptr;
  }
  return state;
}

// A whole sound goes through the converter this many frames at a time, and comes out this many.
constexpr size_t PIECE_FRAMES = 4096;

// One pass of a converter over a stream made of held frames and stretches of the sound; what comes
// out is handed on with its index in the pass's output.
class Pass {
 public:
  using Sink = std::function<void(const float* frames, size_t count, size_t first)>;

  // Throws std::bad_alloc without the memory, the converter's included.
  Pass(int channels, uint32_t from, uint32_t to)
      : m_memory(TakeSoundMemory()), m_width(static_cast<size_t>(channels)), m_out(PIECE_FRAMES * m_width) {
    RedirectLibraryAllocations();
    const LibraryMemoryScope scope(m_memory.get());
    m_state = MakeConverter(from, to, channels);
  }
  ~Pass() {
    {
      // Deleted in its memory's scope, before that memory is given back.
      const LibraryMemoryScope scope(m_memory.get());
      if (m_state) soxr_delete(m_state);
    }
    GiveSoundMemory(std::move(m_memory));
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
  bool Ok() const { return m_state != nullptr; }
  // Takes all of `count` frames. False when the converter fails.
  bool Feed(const float* in, size_t count, const Sink& sink) {
    for (size_t used = 0; used < count;) {
      size_t took = 0;
      size_t made = 0;
      const LibraryMemoryScope scope(m_memory.get());
      if (soxr_process(m_state, in + used * m_width, count - used, &took, m_out.data(), PIECE_FRAMES, &made))
        return false;
      // A converter that neither takes nor gives has failed.
      if (took == 0 && made == 0) return false;
      used += took;
      Give(made, sink);
    }
    return true;
  }
  // Gives out the converter's tail: no input follows.
  bool Finish(const Sink& sink) {
    for (;;) {
      size_t made = 0;
      const LibraryMemoryScope scope(m_memory.get());
      if (soxr_process(m_state, nullptr, 0, nullptr, m_out.data(), PIECE_FRAMES, &made)) return false;
      if (made == 0) return true;
      Give(made, sink);
    }
  }

 private:
  void Give(size_t made, const Sink& sink) {
    if (made > 0) sink(m_out.data(), made, m_made);
    m_made += made;
  }
  std::unique_ptr<LibraryMemory> m_memory;
  soxr_t m_state = nullptr;
  size_t m_width;
  std::vector<float> m_out;
  size_t m_made = 0;
};

}  // namespace

std::optional<ConvertedSound> ConvertSound(const SoundFrameReader& read, size_t frames, int channels, uint32_t from,
                                           uint32_t to, const std::function<bool()>& stop) {
  const auto width = static_cast<size_t>(channels);
  if (frames == 0 || from == 0 || to == 0 || channels < 1 || channels > 2) return std::nullopt;
  const double ratio = static_cast<double>(to) / from;
  if (ratio < RESAMPLE_RATIO_MIN || ratio > RESAMPLE_RATIO_MAX) return std::nullopt;
  const auto want = static_cast<size_t>(std::max<long long>(std::llround(static_cast<double>(frames) * ratio), 1));
  // The converter's reach in source frames.
  const auto reach = static_cast<size_t>(std::ceil(RESAMPLE_REACH / std::min(ratio, 1.0)));
  // Every pass reads one stream: `pad` held copies of the first frame, the sound, and after it either
  // `pad` copies of its last frame or its own start again. A pass that starts at a whole number of
  // `whole` frames into it puts its output frames where the others do. Where that costs little,
  // `pad` is such a number too, so that the sound's first frame falls on an output frame.
  const size_t whole = from / std::gcd(from, to);
  const bool aligned = whole <= 4096;
  size_t pad = reach;
  if (aligned) pad = (pad + whole - 1) / whole * whole;
  const auto skip = static_cast<size_t>(std::llround(static_cast<double>(pad) * ratio));

  std::vector<float> piece(PIECE_FRAMES * width);
  // Feeds the pass `count` frames of the stream from `at` on (stream frames, the sound's start at
  // `pad`), with the sound's start after its end when `wrap`, else its last frame held.
  const auto stopped = [&stop] { return stop && stop(); };
  const auto feed = [&](Pass& pass, size_t at, size_t count, bool wrap, const Pass::Sink& sink) {
    for (size_t done = 0; done < count;) {
      if (stopped()) return false;
      const size_t p = at + done;
      size_t n = std::min(count - done, PIECE_FRAMES);
      if (p < pad || (!wrap && p >= pad + frames)) {
        // Held frames: as many as stand before the sound's start or after its end.
        if (p < pad) n = std::min(n, pad - p);
        read(p < pad ? 0 : frames - 1, 1, piece.data());
        for (size_t f = 1; f < n; ++f) std::copy_n(piece.data(), width, piece.data() + f * width);
      } else {
        const size_t in = (p - pad) % frames;
        n = std::min(n, frames - in);
        read(in, n, piece.data());
      }
      if (!pass.Feed(piece.data(), n, sink)) return false;
      done += n;
    }
    return true;
  };
  // Keeps what a pass starting at stream frame `start` makes for the sound's output frames
  // [first, last) into `into`.
  const auto keeper = [&](auto& into, size_t start, size_t first, size_t last) {
    const auto offset = static_cast<size_t>(std::llround(static_cast<double>(start) * ratio));
    return [&into, offset, first, last, skip, width](const float* p, size_t count, size_t index) {
      const size_t at = index + offset;
      const size_t from = std::clamp(at, skip + first, skip + last);
      const size_t to = std::clamp(at + count, skip + first, skip + last);
      // A piece wholly before or after the kept frames gives nothing (and no pointer outside it).
      if (from >= to) return;
      for (const float* x = p + (from - at) * width; x < p + (to - at) * width; ++x)
        into.push_back(ConvertedSample(*x));
    };
  };
  const auto run = [&](size_t start, size_t count, bool wrap, const Pass::Sink& sink) {
    Pass pass(channels, from, to);
    return pass.Ok() && feed(pass, start, count, wrap, sink) && pass.Finish(sink);
  };

  ConvertedSound sound;
  sound.frames.reserve(want * width);
  if (!run(0, 2 * pad + frames, false, keeper(sound.frames, 0, 0, want))) return std::nullopt;
  // A loop's end followed by its start: from a stream frame at a whole number of `whole` (or from the
  // stream's start) far enough before the end that the pass has reached its own level where the
  // kept frames begin.
  // Before `settled` the pass gives what the sound's own conversion gave.
  size_t tailStart = 0;
  if (aligned && pad + frames > 2 * reach + whole) tailStart = (pad + frames - 2 * reach) / whole * whole;
  size_t settled = static_cast<size_t>(std::ceil(static_cast<double>(tailStart + reach) * ratio));
  if (tailStart == 0)
    settled = pad + frames > 2 * reach ? static_cast<size_t>(static_cast<double>(pad + frames - 2 * reach) * ratio) : 0;
  sound.loopFrom = std::min(settled > skip ? settled - skip : 0, want);
  sound.loopTail.reserve((want - sound.loopFrom) * width);
  if (!run(tailStart, 2 * pad + frames - tailStart, true, keeper(sound.loopTail, tailStart, sound.loopFrom, want)))
    return std::nullopt;
  // A loop's start after its end, as far as the converter's reach: the stream from `pad` frames
  // before the end, wrapped, seen as standing where the held frames before the start do.
  const size_t headFrames = std::min(want, skip);
  const auto headKeep = keeper(sound.loopHead, 0, 0, headFrames);
  Pass head(channels, from, to);
  const size_t headSource = static_cast<size_t>(std::ceil(static_cast<double>(headFrames) / ratio)) + 2 * pad;
  for (size_t done = 0; done < pad && head.Ok();) {
    if (stopped()) return std::nullopt;
    const size_t in = (frames - pad % frames + done) % frames;
    const size_t n = std::min({pad - done, PIECE_FRAMES, frames - in});
    read(in, n, piece.data());
    if (!head.Feed(piece.data(), n, headKeep)) return std::nullopt;
    done += n;
  }
  if (!head.Ok() || !feed(head, pad, headSource, true, headKeep) || !head.Finish(headKeep)) return std::nullopt;
  if (sound.frames.size() != want * width || sound.loopTail.size() != (want - sound.loopFrom) * width ||
      sound.loopHead.size() != headFrames * width)
    return std::nullopt;
  return sound;
}

Resampler::Resampler(int channels) : m_channels(channels) {
  try {
    m_memory = std::make_unique<LibraryMemory>(STREAM_LIBRARY_BYTES);
  } catch (const std::bad_alloc&) {
    // Without it no converter is made: Prepare fails.
  }
}

Resampler::~Resampler() {
  // Deleted in its memory's scope, before that memory goes (the member outlives this body).
  const LibraryMemoryScope scope(m_memory.get());
  if (m_state) soxr_delete(m_state);
}

bool Resampler::Prepare(double ratio) {
  ratio = std::clamp(ratio, RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX);
  if (m_state && ratio == m_ratio) {
    Reset();
    return m_state != nullptr;
  }
  // Never made without its memory: the library would take all of it from the heap, where an
  // allocation that fails ends the process.
  if (!m_memory) return false;
  RedirectLibraryAllocations();
  const LibraryMemoryScope scope(m_memory.get());
  if (m_state) soxr_delete(m_state);
  m_state = MakeConverter(1.0, ratio, m_channels, true);
  m_ratio = m_state ? ratio : 0.0;
  m_ending = false;
  m_fresh = true;
  return m_state != nullptr;
}

void Resampler::Reset() {
  m_ending = false;
  if (!m_state || m_fresh) return;
  // Made afresh rather than cleared: all of its memory is given back first, so that it is taken
  // again from the start of what it was given, never beyond.
  const LibraryMemoryScope scope(m_memory.get());
  soxr_delete(m_state);
  m_state = MakeConverter(1.0, m_ratio, m_channels, true);
  if (!m_state) m_ratio = 0.0;
  m_fresh = true;
}

Resampler::Result Resampler::Process(const float* in, size_t inFrames, float* out, size_t outFrames, double ratio,
                                     bool end) {
  Result result;
  if (std::clamp(ratio, RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX) != m_ratio && !Prepare(ratio)) return result;
  if (!m_state) return result;
  const LibraryMemoryScope scope(m_memory.get());
  m_fresh = false;
  if (!m_ending && inFrames > 0) {
    if (soxr_process(m_state, in, inFrames, &result.used, out, outFrames, &result.made)) return Result{};
    if (!end || result.used < inFrames) return result;
  }
  if (!end) return result;
  // All the input is in: the converter's tail into what room is left.
  m_ending = true;
  size_t made = 0;
  if (soxr_process(m_state, nullptr, 0, nullptr, out + result.made * static_cast<size_t>(m_channels),
                   outFrames - result.made, &made))
    return result;
  result.made += made;
  return result;
}

}  // namespace t4::platform
