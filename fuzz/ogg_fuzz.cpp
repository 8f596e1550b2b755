// Ogg music from a project: load any bytes as a song into the player object, then play whatever
// loads, looped once, into stereo and mono outputs at other rates than its own, on to its end (a
// chained song's every link, in its own channels and rate) or to a bound for long songs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ogg/ogg_voice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace t4::platform;
  if (size > 1 << 20) return 0;
  OggVoice voice;
  if (voice.LoadBytes(std::vector<uint8_t>(data, data + size)) != OggLoad::Ok) return 0;
  voice.SetLoopCount(1);
  voice.SetVolume(0.5f);
  for (const auto& [channels, rate] : {std::pair{2, 44100u}, std::pair{1, 8000u}}) {
    voice.Play();
    std::vector<float> out(static_cast<size_t>(channels) * 2048);
    for (int i = 0; i < 64 && voice.IsPlaying(); ++i) voice.Mix(out, channels, rate);
  }
  return 0;
}
