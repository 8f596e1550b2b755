#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <thread>

namespace t4::platform {

namespace {

float ReadSample(const uint8_t* pcm, uint32_t frame, int channel, const WAVEFORMATEX& format) {
  const uint8_t* p = pcm + static_cast<size_t>(frame) * format.nBlockAlign;
  if (format.wBitsPerSample == 8) return (static_cast<int>(p[channel]) - 128) / 128.0f;
  const uint8_t* s = p + channel * 2;
  int16_t value = static_cast<int16_t>(static_cast<uint16_t>(s[0] | (s[1] << 8)));
  return value / 32768.0f;
}

// Render mixes this many frames in one go without a ReserveRender: the sound device's buffer.
constexpr size_t RENDER_FRAMES = 1024;

// Source frames go through a voice's resampler this many at a time, and come out this many.
constexpr size_t VOICE_IN_FRAMES = 1024;
constexpr size_t VOICE_OUT_FRAMES = 256;

// Adds one frame of `from` channels to one of `to` channels: stereo to mono averages, mono to
// stereo repeats.
void AddFrame(float* out, int to, const float* frame, int from, float gain) {
  if (to == 1) {
    out[0] += (from == 2 ? (frame[0] + frame[1]) * 0.5f : frame[0]) * gain;
  } else {
    out[0] += frame[0] * gain;
    out[1] += frame[from == 2 ? 1 : 0] * gain;
  }
}

// Adds `n` converted frames of `from` channels to as many of `to` channels, as AddFrame does one;
// a mono or stereo sound into stereo, what the device plays, in a loop of its own.
void AddRun(float* out, int to, const int16_t* in, int from, size_t n, float gain) {
  if (to == 2 && from == 1) {
    for (size_t i = 0; i < n; ++i) {
      const float x = ConvertedValue(in[i]) * gain;
      out[2 * i] += x;
      out[2 * i + 1] += x;
    }
  } else if (to == 2 && from == 2) {
    for (size_t i = 0; i < 2 * n; ++i) out[i] += ConvertedValue(in[i]) * gain;
  } else {
    for (size_t i = 0; i < n; ++i) {
      const float frame[2] = {ConvertedValue(in[i * static_cast<size_t>(from)]),
                              ConvertedValue(in[i * static_cast<size_t>(from) + static_cast<size_t>(from) - 1])};
      AddFrame(&out[i * static_cast<size_t>(to)], to, frame, from, gain);
    }
  }
}

}  // namespace

WAVEFORMATEX OutputFormat() { return MakePcmFormat(OUTPUT_RATE, OUTPUT_BITS, OUTPUT_CHANNELS); }

float VolumeToGain(int32_t volume) {
  if (volume <= VOLUME_SILENT) return 0.0f;
  if (volume >= VOLUME_FULL) return 1.0f;
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

Mixer::Mixer()
    : m_format(MakePcmFormat(22050, 8, 1)),
      m_scratch(RENDER_FRAMES * OUTPUT_CHANNELS),
      m_voiceIn(VOICE_IN_FRAMES * 2),
      m_voiceOut(VOICE_OUT_FRAMES * 2) {}

Mixer::Samples::~Samples() {
  if (claims) claims->fetch_sub(claimed);
}

std::unique_lock<std::timed_mutex> Mixer::LockBounded() const {
  std::unique_lock lock(m_mutex, std::defer_lock);
  // Known held: no wait, only a look whether the render has returned meanwhile.
  // Tries in short steps rather than a timed lock: the timed lock's clock-based wait is not seen
  // by the thread sanitizer, which then takes the unlock for one of a mutex nobody held.
  bool got = lock.try_lock();
  if (!got && !m_bHeld.load()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(MIXER_WAIT_MS);
    while (!got && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      got = lock.try_lock();
    }
  }
  m_bHeld.store(!got);
  return lock;
}

bool Mixer::SetFormat(const WAVEFORMATEX& format) {
  if (!IsPlayablePcmFormat(format)) return false;
  const auto lock = LockBounded();
  if (!lock) return false;
  m_format = format;
  return true;
}

WAVEFORMATEX Mixer::Format() const {
  std::lock_guard lock(m_mutex);
  return m_format;
}

std::shared_ptr<Mixer::PreparedSound> Mixer::Prepare(const WAVEFORMATEX& format, std::span<const uint8_t> pcm) {
  try {
    return Prepare(format, std::vector<uint8_t>(pcm.begin(), pcm.end()));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::shared_ptr<Mixer::PreparedSound> Mixer::Prepare(const WAVEFORMATEX& format, std::vector<uint8_t>&& pcm) {
  if (!IsPlayablePcmFormat(format)) return nullptr;
  const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(pcm.size() / format.nBlockAlign, UINT32_MAX));
  if (frames == 0 || static_cast<uint64_t>(frames) * format.nBlockAlign > MAX_BUFFER_BYTES) return nullptr;
  try {
    auto prepared = std::make_shared<PreparedSound>();
    prepared->samples = std::make_shared<Samples>();
    Samples& samples = *prepared->samples;
    samples.format = format;
    samples.frames = frames;
    pcm.resize(static_cast<size_t>(frames) * format.nBlockAlign);
    samples.pcm = std::move(pcm);
    // Converted once rather than by every play as it sounds; a sound longer than that memory
    // allows is converted as it plays, as a song is. Claimed here, in the order the sounds are
    // made, so that which sound goes beyond the bound does not depend on where they are converted.
    if (format.nSamplesPerSec != OUTPUT_RATE)
      prepared->how = ClaimConversion(samples) ? BufferConversion::Whole : BufferConversion::BeyondBound;
    return prepared;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void Mixer::Convert(PreparedSound& prepared, const std::function<bool()>& stop) {
  // Converted once: a refusal is not tried again.
  if (prepared.how != BufferConversion::Whole || prepared.samples->converted || prepared.stopped || prepared.refused)
    return;
  Samples& samples = *prepared.samples;
  try {
    bool stopped = false;
    samples.converted = Convert(samples, stop, stopped);
    prepared.stopped = stopped;
    prepared.refused = !samples.converted && !stopped;
  } catch (const std::bad_alloc&) {
    // Without the memory to convert it whole, it is converted as it plays.
    samples.claims->fetch_sub(samples.claimed);
    samples.claimed = 0;
    prepared.how = BufferConversion::NoMemory;
  }
}

void Mixer::Adopt(PreparedSound& prepared) {
  Samples& samples = *prepared.samples;
  if (samples.claims == m_convertedBytes) return;
  // The other mixer goes on counting it, so that what it prepares next is judged against the
  // sounds before it, as this mixer will judge it when it takes that one too.
  samples.claims.reset();
  samples.claimed = 0;
  // At the output rate, or without the memory to convert it: nothing to claim.
  if (prepared.how != BufferConversion::Whole && prepared.how != BufferConversion::BeyondBound) return;
  if (ClaimConversion(samples)) {
    prepared.how = BufferConversion::Whole;
  } else {
    prepared.how = BufferConversion::BeyondBound;
    samples.converted.reset();
  }
}

SoundBufferId Mixer::CreateBuffer(const std::shared_ptr<PreparedSound>& prepared, BufferConversion* how) {
  if (!prepared) return 0;
  Convert(*prepared);
  if (prepared->refused || prepared->stopped) return 0;
  const auto lock = LockBounded();
  if (!lock) return 0;
  // Thrown on before the id is taken: nothing is made.
  Voice& voice = m_voices[m_nextId];
  voice.samples = prepared->samples;
  const SoundBufferId id = m_nextId++;
  if (how) *how = prepared->how;
  return id;
}

SoundBufferId Mixer::CreateBuffer(const WAVEFORMATEX& format, std::span<const uint8_t> pcm, BufferConversion* how) {
  try {
    return CreateBuffer(Prepare(format, pcm), how);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

bool Mixer::ClaimConversion(Samples& samples) {
  const WAVEFORMATEX& format = samples.format;
  const auto bytes =
      static_cast<uint64_t>(std::ceil(static_cast<double>(samples.frames) * OUTPUT_RATE / format.nSamplesPerSec)) *
      format.nChannels * sizeof(int16_t);
  uint64_t used = m_convertedBytes->load();
  do {
    if (bytes > MAX_BUFFER_BYTES || used + bytes > MAX_CONVERTED_BYTES) return false;
  } while (!m_convertedBytes->compare_exchange_weak(used, used + bytes));
  samples.claimed = bytes;
  samples.claims = m_convertedBytes;
  return true;
}

std::shared_ptr<const ConvertedSound> Mixer::Convert(const Samples& samples, const std::function<bool()>& stop,
                                                     bool& stopped) {
  const WAVEFORMATEX& format = samples.format;
  const int channels = format.nChannels;
  const auto read = [&samples, channels](size_t first, size_t count, float* out) {
    for (size_t f = 0; f < count; ++f) {
      for (int c = 0; c < channels; ++c)
        *out++ = ReadSample(samples.pcm.data(), static_cast<uint32_t>(first + f), c, samples.format);
    }
  };
  // Latched, so that a refusal is not taken for a stop that came after it.
  const auto stopping = [&stop, &stopped] { return stopped = stopped || (stop && stop()); };
  std::optional<ConvertedSound> converted =
      ConvertSound(read, samples.frames, channels, format.nSamplesPerSec, OUTPUT_RATE, stopping);
  if (!converted) return nullptr;
  return std::make_shared<const ConvertedSound>(std::move(*converted));
}

SoundBufferId Mixer::DuplicateBuffer(SoundBufferId source) {
  const auto lock = LockBounded();
  if (!lock) return 0;
  auto it = m_voices.find(source);
  if (it == m_voices.end()) return 0;
  SoundBufferId id = m_nextId++;
  m_voices[id].samples = it->second.samples;
  return id;
}

void Mixer::ReleaseBuffer(SoundBufferId id) {
  const auto lock = LockBounded();
  if (!lock) return;
  auto it = m_voices.find(id);
  if (it == m_voices.end()) return;
  SpareResamplerLocked(it->second);
  m_voices.erase(it);
}

void Mixer::SpareResamplerLocked(Voice& voice) {
  if (!voice.resampler) return;
  m_spareResamplers[voice.resampler->Channels() - 1].push_back(std::move(voice.resampler));
}

std::unique_ptr<Resampler> Mixer::TakeSpareLocked(int channels, double ratio) {
  std::vector<std::unique_ptr<Resampler>>& spare = m_spareResamplers[channels - 1];
  if (spare.empty()) return nullptr;
  auto it = std::find_if(spare.begin(), spare.end(), [ratio](const auto& r) { return r->Ratio() == ratio; });
  if (it == spare.end()) it = spare.end() - 1;
  std::unique_ptr<Resampler> taken = std::move(*it);
  spare.erase(it);
  return taken;
}

int Mixer::BufferCount() const {
  const auto lock = LockBounded();
  if (!lock) return 0;
  return static_cast<int>(m_voices.size());
}

Mixer::Path Mixer::PathFor(const Samples& samples, uint32_t rate, bool loop) {
  if (rate == samples.format.nSamplesPerSec) return Path::Direct;
  const bool whole = static_cast<uint64_t>(samples.frames) * OUTPUT_RATE % samples.format.nSamplesPerSec == 0;
  return rate == OUTPUT_RATE && samples.converted && (whole || !loop) ? Path::Converted : Path::Streaming;
}

bool Mixer::Play(SoundBufferId id, bool loop) {
  // Only a voice rendered at a rate other than its own and the output's needs a resampler: it takes
  // a spare one ready for its ratio, or one is made, or made ready, outside the lock (and the audio
  // thread). Every resampler made has room among the spare ones, so that giving it back never
  // allocates.
  std::unique_ptr<Resampler> ready;
  for (;;) {
    double step = 0.0;
    bool make = false;
    int channels = 0;
    {
      const auto lock = LockBounded();
      if (!lock) return false;
      auto it = m_voices.find(id);
      if (it == m_voices.end()) return false;
      Voice& voice = it->second;
      const Samples& s = *voice.samples;
      channels = s.format.nChannels;
      const uint32_t rate = m_renderRate != 0 ? m_renderRate : m_format.nSamplesPerSec;
      if (PathFor(s, rate, loop) != Path::Streaming) {
        SpareResamplerLocked(voice);
      } else {
        const double ratio = static_cast<double>(rate) / s.format.nSamplesPerSec;
        const double want = std::clamp(ratio / ResampleHoldFactor(ratio), RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX);
        if (voice.resampler && voice.resampler->Ratio() != want) SpareResamplerLocked(voice);
        if (!voice.resampler && ready && ready->Ratio() == want) voice.resampler = std::move(ready);
        if (!voice.resampler) voice.resampler = TakeSpareLocked(channels, want);
        if (voice.resampler && voice.resampler->Ratio() != want) {
          if (ready) m_spareResamplers[channels - 1].push_back(std::move(ready));
          ready = std::move(voice.resampler);
        }
        if (!voice.resampler) {
          step = want;
          make = !ready;
        }
      }
      if (step == 0.0) {
        if (ready) m_spareResamplers[channels - 1].push_back(std::move(ready));
        if (voice.resampler) voice.resampler->Reset();
        voice.leadIn = true;
        voice.position = 0;
        voice.loop = loop;
        voice.cameRound = false;
        voice.playing = true;
        return true;
      }
      if (make) {
        try {
          m_spareResamplers[channels - 1].reserve(m_resamplersMade[channels - 1] + 1);
        } catch (const std::bad_alloc&) {
          return false;
        }
        ++m_resamplersMade[channels - 1];
      }
    }
    try {
      if (make) ready = std::make_unique<Resampler>(channels);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!ready->Prepare(step)) {
      // No converter for it: it goes back, and the play fails.
      const auto lock = LockBounded();
      if (lock) m_spareResamplers[channels - 1].push_back(std::move(ready));
      return false;
    }
  }
}

bool Mixer::Stop(SoundBufferId id) {
  const auto lock = LockBounded();
  if (!lock) return false;
  auto it = m_voices.find(id);
  if (it == m_voices.end()) return false;
  it->second.playing = false;
  SpareResamplerLocked(it->second);
  return true;
}

bool Mixer::IsPlaying(SoundBufferId id) const {
  const auto lock = LockBounded();
  if (!lock) return false;
  auto it = m_voices.find(id);
  return it != m_voices.end() && it->second.playing;
}

bool Mixer::SetVolume(SoundBufferId id, int32_t volume) {
  const auto lock = LockBounded();
  if (!lock) return false;
  auto it = m_voices.find(id);
  if (it == m_voices.end()) return false;
  it->second.volume = std::clamp(volume, VOLUME_SILENT, VOLUME_FULL);
  it->second.gain = VolumeToGain(it->second.volume);
  return true;
}

std::optional<int32_t> Mixer::GetVolume(SoundBufferId id) const {
  const auto lock = LockBounded();
  if (!lock) return std::nullopt;
  auto it = m_voices.find(id);
  if (it == m_voices.end()) return std::nullopt;
  return it->second.volume;
}

bool Mixer::AddStream(std::shared_ptr<MixerStream> stream) {
  if (!stream) return false;
  const auto lock = LockBounded();
  if (!lock) return false;
  m_streams.push_back(std::move(stream));
  return true;
}

void Mixer::RemoveStream(const MixerStream* stream) {
  const auto lock = LockBounded();
  if (!lock) return;
  std::erase_if(m_streams, [stream](const auto& s) { return s.get() == stream; });
}

void Mixer::RenderFloat(std::span<float> out, int channels, uint32_t rate) {
  std::fill(out.begin(), out.end(), 0.0f);
  if ((channels != 1 && channels != 2) || rate == 0) return;
  std::lock_guard lock(m_mutex);
  MixLocked(out.first(out.size() - out.size() % static_cast<size_t>(channels)), channels, rate);
}

void Mixer::RenderFloat(std::span<float> out) {
  const WAVEFORMATEX format = Format();
  RenderFloat(out, format.nChannels, format.nSamplesPerSec);
}

void Mixer::Render(std::span<uint8_t> out, const WAVEFORMATEX& format) {
  const bool playable = IsPlayablePcmFormat(format);
  const uint8_t silence = playable && format.wBitsPerSample == 8 ? 128 : 0;
  if (!playable) {
    std::fill(out.begin(), out.end(), silence);
    return;
  }
  std::lock_guard lock(m_mutex);
  const size_t frames = out.size() / format.nBlockAlign;
  const auto channels = static_cast<size_t>(format.nChannels);
  // The device's thread calls this: it mixes in the room made beforehand, allocating nothing.
  const size_t piece = m_scratch.size() / channels;
  size_t o = 0;
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(frames - done, piece);
    const std::span<float> mixed(m_scratch.data(), n * channels);
    std::fill(mixed.begin(), mixed.end(), 0.0f);
    MixLocked(mixed, format.nChannels, format.nSamplesPerSec);
    if (format.wBitsPerSample == 8) {
      for (float x : mixed) {
        long v = std::lround(x * 128.0f) + 128;
        out[o++] = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
      }
    } else {
      for (float x : mixed) {
        long v = std::clamp(std::lround(x * 32768.0f), -32768L, 32767L);
        uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
        out[o++] = static_cast<uint8_t>(u & 0xFF);
        out[o++] = static_cast<uint8_t>(u >> 8);
      }
    }
    done += n;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(o), out.end(), silence);
}

bool Mixer::ReserveRender(size_t frames, int channels) {
  if (channels < 1) return false;
  std::lock_guard lock(m_mutex);
  const size_t want = frames * static_cast<size_t>(channels);
  if (want <= m_scratch.size()) return true;
  try {
    m_scratch.resize(want);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void Mixer::Render(std::span<uint8_t> out) { Render(out, Format()); }

void Mixer::MixLocked(std::span<float> out, int channels, uint32_t rate) {
  m_renderRate = rate;
  for (auto& [id, voice] : m_voices) {
    if (voice.playing) MixVoice(voice, out, channels, rate);
  }
  for (auto& stream : m_streams) stream->Mix(out, channels, rate);
}

void Mixer::MixVoice(Voice& voice, std::span<float> out, int channels, uint32_t rate) {
  const Samples& s = *voice.samples;
  const int from = s.format.nChannels;
  const size_t outFrames = out.size() / static_cast<size_t>(channels);
  const Path path = PathFor(s, rate, voice.loop);
  const double ratio = static_cast<double>(rate) / s.format.nSamplesPerSec;
  const uint32_t hold = path == Path::Streaming ? ResampleHoldFactor(ratio) : 1;
  if (path != voice.path || hold != voice.hold) {
    // The output's rate changed under the voice: it goes on from where it stands, afresh.
    const double source = voice.path == Path::Converted
                              ? static_cast<double>(voice.position) * s.format.nSamplesPerSec / OUTPUT_RATE
                              : static_cast<double>(voice.position / voice.hold);
    voice.position = path == Path::Converted ? static_cast<uint64_t>(source * OUTPUT_RATE / s.format.nSamplesPerSec)
                                             : static_cast<uint64_t>(source) * hold;
    voice.hold = hold;
    voice.path = path;
    voice.leadIn = true;
    if (voice.resampler) voice.resampler->Reset();
  }
  const auto finish = [this, &voice] {
    voice.playing = false;
    voice.position = 0;
    SpareResamplerLocked(voice);
  };
  if (path == Path::Converted) {
    const ConvertedSound& converted = *s.converted;
    const auto width = static_cast<uint64_t>(from);
    const uint64_t total = converted.frames.size() / width;
    const uint64_t head = converted.loopHead.size() / width;
    for (size_t f = 0; f < outFrames;) {
      if (voice.position >= total) {
        if (!voice.loop) return finish();
        voice.position = 0;
        voice.cameRound = true;
      }
      // The run of frames that come from one place: a loop's last frames lead into its start, and
      // its start once more follows its end.
      const uint64_t p = voice.position;
      const int16_t* samples = nullptr;
      uint64_t end = total;
      if (voice.cameRound && p < head) {
        samples = &converted.loopHead[p * width];
        end = head;
      } else if (voice.loop && p >= converted.loopFrom) {
        samples = &converted.loopTail[(p - converted.loopFrom) * width];
      } else {
        samples = &converted.frames[p * width];
        if (voice.loop) end = converted.loopFrom;
      }
      const auto n = static_cast<size_t>(std::min<uint64_t>(outFrames - f, end - p));
      AddRun(&out[f * static_cast<size_t>(channels)], channels, samples, from, n, voice.gain);
      f += n;
      voice.position += n;
    }
    return;
  }
  const uint64_t length = static_cast<uint64_t>(s.frames) * hold;
  float frame[2];
  if (path == Path::Direct) {
    for (size_t f = 0; f < outFrames; ++f) {
      if (voice.position >= length) {
        if (!voice.loop) return finish();
        voice.position = 0;
      }
      for (int c = 0; c < from; ++c)
        frame[c] = ReadSample(s.pcm.data(), static_cast<uint32_t>(voice.position), c, s.format);
      AddFrame(&out[f * static_cast<size_t>(channels)], channels, frame, from, voice.gain);
      ++voice.position;
    }
    return;
  }
  const double step = std::clamp(ratio / hold, RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX);
  if (!voice.resampler) {
    // Played before a render at this rate came: a spare resampler if there is one.
    voice.resampler = TakeSpareLocked(from, step);
    if (voice.resampler) voice.resampler->Reset();
  }
  // Without a resampler the voice stays silent.
  if (!voice.resampler) return;
  if (voice.resampler->Ratio() != step) {
    // The render's rate changed under the voice: its converter is made afresh for the new ratio
    // (the one case where the audio thread allocates for a voice).
    if (!voice.resampler->Prepare(step)) return;
    voice.leadIn = true;
  }
  if (voice.leadIn) {
    // A lead-in of the frame the voice starts at, whose output is not heard: the sound starts at
    // that frame's level rather than rising to it from silence. The converter's output frames stand
    // at fixed places among its input frames, so the lead-in is as long as puts one nearest to the
    // voice's first frame, and the output before that one is dropped: the first frame heard is that
    // frame's own (or stands a sliver before it, among the held ones), not one a fraction later.
    voice.leadIn = false;
    const auto reach = static_cast<size_t>(std::ceil(RESAMPLE_REACH / std::min(step, 1.0)));
    size_t lead = reach;
    double nearest = 1.0;
    for (size_t l = reach; l < reach + VOICE_IN_FRAMES && nearest > 1e-9; ++l) {
      const double at = static_cast<double>(l) * step;
      if (std::abs(std::round(at) - at) < nearest) {
        nearest = std::abs(std::round(at) - at);
        lead = l;
      }
    }
    const auto first = static_cast<uint32_t>(std::min<uint64_t>(voice.position / hold, s.frames - 1));
    for (int c = 0; c < from; ++c) frame[c] = ReadSample(s.pcm.data(), first, c, s.format);
    for (size_t f = 0; f < std::min(lead, VOICE_IN_FRAMES); ++f) {
      std::copy_n(frame, from, &m_voiceIn[f * static_cast<size_t>(from)]);
    }
    uint64_t made = 0;
    for (size_t fed = 0; fed < lead;) {
      const Resampler::Result r = voice.resampler->Process(m_voiceIn.data(), std::min(lead - fed, VOICE_IN_FRAMES),
                                                           m_voiceOut.data(), VOICE_OUT_FRAMES, step, false);
      if (r.used == 0 && r.made == 0) break;
      fed += r.used;
      made += r.made;
    }
    const auto leadOut = static_cast<uint64_t>(std::llround(static_cast<double>(lead) * step));
    voice.unheard = leadOut > made ? leadOut - made : 0;
  }
  size_t done = 0;
  while (done < outFrames) {
    // The source from the voice's position on, across the loop point of a looping sound; what the
    // resampler does not take is read again next time.
    size_t taken = 0;
    uint64_t cursor = voice.position;
    while (taken < VOICE_IN_FRAMES) {
      if (cursor >= length) {
        if (!voice.loop) break;
        cursor = 0;
      }
      const auto source = static_cast<uint32_t>(cursor / hold);
      for (int c = 0; c < from; ++c)
        m_voiceIn[taken * static_cast<size_t>(from) + static_cast<size_t>(c)] =
            ReadSample(s.pcm.data(), source, c, s.format);
      ++taken;
      ++cursor;
    }
    const bool end = !voice.loop && cursor >= length;
    const Resampler::Result r = voice.resampler->Process(m_voiceIn.data(), taken, m_voiceOut.data(),
                                                         std::min(outFrames - done, VOICE_OUT_FRAMES), step, end);
    voice.position += r.used;
    if (voice.loop) voice.position %= length;
    const auto unheard = static_cast<size_t>(std::min<uint64_t>(voice.unheard, r.made));
    voice.unheard -= unheard;
    for (size_t i = unheard; i < r.made; ++i) {
      AddFrame(&out[(done + i - unheard) * static_cast<size_t>(channels)], channels,
               &m_voiceOut[i * static_cast<size_t>(from)], from, voice.gain);
    }
    done += r.made - unheard;
    // All of the sound is out (or the converter takes nothing more).
    if (r.made == 0 && r.used == 0) return finish();
  }
}

}  // namespace t4::platform
