// 64 looping eight-second effects played through the sound device right after they are made, as a
// crowded first stage does. It reports the processor time their conversion took as they were made,
// and, for a given time of real play, the share of that time the device was given as sound and the
// processor time of the thread that mixes it. Run it with SDL_AUDIODRIVER=dummy to count the
// device's pull alone:
//   sound_voices RATE [SECONDS]
#include <SDL.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "many_effects.h"
#include "platform/audio/audio_output.h"

namespace {

namespace t4p = t4::platform;

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Counts the frames the device takes and the processor time of the thread that mixes them.
class Meter final : public t4p::MixerStream {
 public:
  void Mix(std::span<float> out, int channels, uint32_t) override {
    m_frames.fetch_add(out.size() / static_cast<size_t>(channels));
    m_threadSeconds.store(Seconds(CLOCK_THREAD_CPUTIME_ID));
  }
  uint64_t Frames() const { return m_frames.load(); }
  double ThreadSeconds() const { return m_threadSeconds.load(); }

 private:
  std::atomic<uint64_t> m_frames{0};
  std::atomic<double> m_threadSeconds{0.0};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RATE [SECONDS]\n", argv[0]);
    return 2;
  }
  const auto rate = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const double seconds = argc > 2 ? std::strtod(argv[2], nullptr) : 12.0;
  constexpr int EFFECTS = t4::bench::MANY_EFFECTS_COUNT;
  t4p::Mixer mixer;
  std::vector<t4p::SoundBufferId> ids;
  const double makeStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
  for (int i = 0; i < EFFECTS; ++i) {
    const std::vector<uint8_t> pcm = t4::bench::ManyEffectsPcm(i, rate);
    ids.push_back(mixer.CreateBuffer(t4p::MakePcmFormat(rate, 16, 1), pcm));
    if (ids.back() == 0) {
      std::fprintf(stderr, "effect %d was not made\n", i);
      return 1;
    }
  }
  const double made = Seconds(CLOCK_THREAD_CPUTIME_ID) - makeStart;
  auto meter = std::make_shared<Meter>();
  mixer.AddStream(meter);
  t4p::SdlAudioOutput output;
  if (!output.Open(mixer)) {
    std::fprintf(stderr, "no sound device: %s\n", SDL_GetError());
    return 1;
  }
  for (const t4p::SoundBufferId id : ids) mixer.Play(id, true);
  const double start = Seconds(CLOCK_MONOTONIC);
  const double startCpu = meter->ThreadSeconds();
  const uint64_t startFrames = meter->Frames();
  const timespec wait{static_cast<time_t>(seconds), static_cast<long>(std::fmod(seconds, 1.0) * 1e9)};
  nanosleep(&wait, nullptr);
  const double wall = Seconds(CLOCK_MONOTONIC) - start;
  const double sound = static_cast<double>(meter->Frames() - startFrames) / t4p::OUTPUT_RATE;
  const double cpu = meter->ThreadSeconds() - startCpu;
  output.Close();
  std::printf(
      "64 effects at %u Hz made (and converted) in %.3f s of processor time; %.1f s: %.1f %% of the wall time as "
      "sound, audio thread %.2f s (%.1f %%)\n",
      rate, made, wall, 100.0 * sound / wall, cpu, 100.0 * cpu / wall);
  return 0;
}
