// The sound mixer: static sound buffers made from PCM data, duplicates that share the samples,
// per-buffer volume in hundredths of a decibel, play from the start, stop, and any number of music
// streams, all mixed at float precision.
//
// The primary format is the sound layer's recorded setting (what the game asks the device for);
// the device itself always plays OUTPUT_FORMAT, so that sound effects keep the quality of their
// files and music is synthesised and decoded at full quality. Render and RenderFloat take the
// format they render in; without one they render in the primary format (tests and tools).
//
// Every operation takes one lock, so buffers can be played from several threads while the audio
// device pulls samples with Render. Render works the same without any device: tests and headless
// runs call it to get the output on demand. A render that does not return (a stream stuck in its
// Mix) must not hold the game's threads with it: the other operations wait at most
// MIXER_WAIT_MS for the lock and then give up as if the buffer or stream did not exist; while the
// mixer is known to be held that way, they give up at once, until a render returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio/resampler.h"
#include "platform/audio/wave_format.h"

namespace t4::platform {

// Identifies one sound buffer of a mixer; 0 is never a buffer.
using SoundBufferId = int32_t;

constexpr int32_t VOLUME_SILENT = -10000;  // hundredths of a decibel
constexpr int32_t VOLUME_FULL = 0;
// The largest sound buffer, in bytes of its own format.
constexpr uint32_t MAX_BUFFER_BYTES = 0x0FFFFFFF;
// The most memory the sounds converted to OUTPUT_RATE may take together (about 76 minutes of mono
// sound); a sound beyond it is converted as it plays.
constexpr uint64_t MAX_CONVERTED_BYTES = uint64_t{384} << 20;
// The longest an operation waits for a render in progress (real milliseconds); a render takes a
// few milliseconds.
constexpr int MIXER_WAIT_MS = 1000;

// What the device plays and the music streams are mixed in.
constexpr uint32_t OUTPUT_RATE = 44100;
constexpr uint16_t OUTPUT_BITS = 16;
constexpr uint16_t OUTPUT_CHANNELS = 2;
WAVEFORMATEX OutputFormat();

// Linear gain of a volume in hundredths of a decibel: 10^(v / 2000); the silent end is exactly 0.
float VolumeToGain(int32_t volume);

// A source of continuous sound mixed with the buffers (the music players). Mix adds `frames`
// interleaved frames at the given rate and channel count into `out`. It runs under the mixer's
// lock (possibly on the audio thread): it must not call back into the mixer and must not block.
class MixerStream {
 public:
  virtual ~MixerStream() = default;
  virtual void Mix(std::span<float> out, int channels, uint32_t rate) = 0;
};

// How CreateBuffer made a buffer's sound reach the output rate.
enum class BufferConversion : uint8_t {
  None,         // at the output rate already
  Whole,        // converted whole, once
  BeyondBound,  // converted as it plays: all converted sound, or this one, would take too much memory
  NoMemory,     // converted as it plays: there was not the memory to convert it whole
};

class Mixer {
 public:
  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The primary format: the recorded setting of the sound layer. False (format unchanged) when it
  // is not playable.
  bool SetFormat(const WAVEFORMATEX& format);
  WAVEFORMATEX Format() const;

  // A stopped buffer at full volume holding a copy of the PCM frames, and, when it has another
  // rate, the sound converted whole to OUTPUT_RATE before it returns, so that a play is the same
  // at any rate, allocates nothing and never changes its source while it sounds. A sound whose
  // samples would take more than MAX_BUFFER_BYTES, or bring all converted sound over
  // MAX_CONVERTED_BYTES, or for which there is not the memory, is converted as it plays instead
  // (`how` says which). 0 when the format is not playable, or there is not one whole frame, or
  // more than MAX_BUFFER_BYTES, or not the memory for it, or the converter refuses it.
  SoundBufferId CreateBuffer(const WAVEFORMATEX& format, std::span<const uint8_t> pcm, BufferConversion* how = nullptr);
  // CreateBuffer in steps, so that a loader can convert several sounds at once and still make their
  // buffers in order. Prepare copies the frames and claims the memory of their conversion (in the
  // order of the calls); null where CreateBuffer would give 0 before converting. Convert converts a
  // prepared sound, on any thread, several at once, asking `stop` between pieces: a stopped
  // conversion converts nothing more and its buffer is not made. CreateBuffer(prepared) makes the
  // buffer of one (converting it first if it is not yet), with the same result as the other
  // CreateBuffer, but for the memory of the buffer's own entry: without it, it throws
  // std::bad_alloc and makes nothing, so that a loader can tell the memory from a refusal.
  struct PreparedSound;
  std::shared_ptr<PreparedSound> Prepare(const WAVEFORMATEX& format, std::span<const uint8_t> pcm);
  // The same, keeping the frames given rather than a copy.
  std::shared_ptr<PreparedSound> Prepare(const WAVEFORMATEX& format, std::vector<uint8_t>&& pcm);
  static void Convert(PreparedSound& prepared, const std::function<bool()>& stop = {});
  SoundBufferId CreateBuffer(const std::shared_ptr<PreparedSound>& prepared, BufferConversion* how = nullptr);
  // Takes over a sound another mixer prepared (read and converted before this one was made): it is
  // claimed here, in the order of the calls as Prepare's are, so that the same sounds go beyond the
  // bound as if this mixer had prepared them; one that goes beyond it here gives up its
  // conversion, and one that fits now is converted as its buffer is made. The other mixer keeps
  // its count of it, so that the sounds it prepares after it are judged as here.
  void Adopt(PreparedSound& prepared);
  // A new buffer over the same samples, stopped, at full volume; 0 when the source does not exist.
  SoundBufferId DuplicateBuffer(SoundBufferId source);
  void ReleaseBuffer(SoundBufferId id);
  int BufferCount() const;

  // Starts the buffer from its first frame (cutting off a play in progress).
  bool Play(SoundBufferId id, bool loop);
  bool Stop(SoundBufferId id);
  bool IsPlaying(SoundBufferId id) const;
  // Clamps to VOLUME_SILENT .. VOLUME_FULL; returns false when the buffer does not exist.
  bool SetVolume(SoundBufferId id, int32_t volume);
  std::optional<int32_t> GetVolume(SoundBufferId id) const;

  // False when the stream could not be added (none, or the mixer held).
  bool AddStream(std::shared_ptr<MixerStream> stream);
  void RemoveStream(const MixerStream* stream);
  // Whether the last operation gave up on a render that did not return, and none has returned since.
  bool Held() const { return m_bHeld.load(); }

  // Mixes the next out.size() / channels frames at `rate` as floats (full scale is -1 .. 1, not
  // clipped); channels is 1 or 2. Without a rate and channel count: the primary format's.
  void RenderFloat(std::span<float> out, int channels, uint32_t rate);
  void RenderFloat(std::span<float> out);
  // Mixes the next whole frames that fit in `out` in `format` (8-bit unsigned or 16-bit signed
  // little-endian), clipped; a trailing partial frame is filled with silence. A format that is not
  // playable renders silence. Without a format: the primary format.
  void Render(std::span<uint8_t> out, const WAVEFORMATEX& format);
  void Render(std::span<uint8_t> out);
  // Makes room for a Render of `frames` frames of `channels` channels in one go. Render itself never
  // allocates: a longer one is mixed in pieces of the room there is. The sound device asks for its
  // buffer's size before it starts, so that its thread mixes each buffer whole. False without the
  // memory (the room stays as it was).
  bool ReserveRender(size_t frames, int channels);

 private:
  struct Samples {
    Samples() = default;
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;
    // Gives back the memory claimed for its conversion.
    ~Samples();
    WAVEFORMATEX format;
    std::vector<uint8_t> pcm;
    uint32_t frames = 0;
    // The sound at OUTPUT_RATE in its own channels, made before the buffer exists and never changed:
    // null when it is at that rate or is converted as it plays.
    std::shared_ptr<const ConvertedSound> converted;
    // Bytes of MAX_CONVERTED_BYTES claimed for it, from `claims`.
    uint64_t claimed = 0;
    std::shared_ptr<std::atomic<uint64_t>> claims;
  };

 public:
  struct PreparedSound {
    std::shared_ptr<Samples> samples;
    BufferConversion how = BufferConversion::None;
    bool refused = false;  // by the converter
    bool stopped = false;  // its conversion was stopped: no buffer is made of it
  };

 private:
  // How a voice reaches a render's rate: its own frames at their own rate, the converted ones at
  // OUTPUT_RATE, or its own frames through a resampler as they play (at any other rate, which tests
  // and tools render at, for a sound beyond the bound on converted sound, and for a loop whose
  // length at OUTPUT_RATE is not a whole number of frames: converted, it would come round a fraction
  // of a frame early or late, a step at every loop point). A voice keeps its path through a play
  // unless the render's rate changes under it.
  enum class Path : uint8_t { Direct, Converted, Streaming };
  static Path PathFor(const Samples& samples, uint32_t rate, bool loop);
  struct Voice {
    std::shared_ptr<Samples> samples;
    int32_t volume = VOLUME_FULL;
    float gain = 1.0f;
    bool playing = false;
    bool loop = false;
    bool cameRound = false;  // a loop that has gone on from its end to its start
    // The next frame to take: of the converted sound on that path, else of the sound's own frames,
    // held `hold` times each (see MixVoice).
    uint64_t position = 0;
    uint32_t hold = 1;
    Path path = Path::Direct;
    // Held while the voice plays on the streaming path, taken from the spare ones or made and made
    // ready for its ratio by its play (outside the audio thread).
    std::unique_ptr<Resampler> resampler;
    bool leadIn = true;    // the resampler has yet to be fed the lead-in
    uint64_t unheard = 0;  // output frames of the lead-in still to drop
  };

  // Gives the voice's resampler back to the spare ones; allocates nothing.
  void SpareResamplerLocked(Voice& voice);
  void MixLocked(std::span<float> out, int channels, uint32_t rate);
  void MixVoice(Voice& voice, std::span<float> out, int channels, uint32_t rate);
  // The lock of every operation but the renders: not owned when it could not be had in time.
  std::unique_lock<std::timed_mutex> LockBounded() const;
  // Claims the memory of the sound's conversion: false when it is not to be converted whole.
  bool ClaimConversion(Samples& samples);
  static std::shared_ptr<const ConvertedSound> Convert(const Samples& samples, const std::function<bool()>& stop,
                                                       bool& stopped);

  mutable std::timed_mutex m_mutex;
  mutable std::atomic<bool> m_bHeld{false};
  WAVEFORMATEX m_format;
  std::map<SoundBufferId, Voice> m_voices;  // played in id order, so a mix is reproducible
  SoundBufferId m_nextId = 1;
  std::vector<std::shared_ptr<MixerStream>> m_streams;
  uint32_t m_renderRate = 0;  // of the last render; before one, the primary format's is expected
  // What Render mixes in before it converts to the output's samples: sized when the mixer is made
  // and by ReserveRender, never on the rendering thread.
  std::vector<float> m_scratch;
  // A voice's source frames on their way through its resampler, and what comes out.
  std::vector<float> m_voiceIn;
  std::vector<float> m_voiceOut;
  // Resamplers of voices that do not play, by channel count, with room for every resampler made of
  // that count: only as many are made as voices ever play at once.
  std::vector<std::unique_ptr<Resampler>> m_spareResamplers[2];
  size_t m_resamplersMade[2] = {0, 0};
  // Takes a spare resampler of `channels`, one ready for `ratio` if there is one; null when none.
  std::unique_ptr<Resampler> TakeSpareLocked(int channels, double ratio);

  // Claimed by the sounds that hold their conversion (buffers may be made on several threads).
  std::shared_ptr<std::atomic<uint64_t>> m_convertedBytes = std::make_shared<std::atomic<uint64_t>>(0);
};

}  // namespace t4::platform
