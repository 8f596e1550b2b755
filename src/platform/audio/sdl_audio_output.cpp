#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>

#include "platform/audio/audio_output.h"
#include "platform/clock.h"

namespace t4::platform {

// Shared by the device's thread and the stopping thread. `inMixer` is raised before `stopped` is
// read and `stopped` before `inMixer` is read (both sequentially consistent), so once the stopper
// sees `inMixer` down, the device never enters the mixer again.
struct SdlAudioOutput::Pull {
  Mixer* mixer = nullptr;
  uint8_t silence = 0;
  std::atomic<bool> stopped{false};
  std::atomic<bool> inMixer{false};
};

void SdlAudioOutput::Callback(void* userData, uint8_t* stream, int len) {
  static const WAVEFORMATEX format = OutputFormat();
  Pull& pull = *static_cast<Pull*>(userData);
  pull.inMixer.store(true);
  if (pull.stopped.load()) {
    pull.inMixer.store(false);
    std::memset(stream, pull.silence, static_cast<size_t>(len));
    return;
  }
  pull.mixer->Render(std::span<uint8_t>(stream, static_cast<size_t>(len)), format);
  pull.inMixer.store(false);
}

SdlAudioOutput::~SdlAudioOutput() {
  Close();
  QuitSubsystem();
}

bool SdlAudioOutput::InitSubsystem() {
  if (m_subsystemUp) return true;
  m_subsystemUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return m_subsystemUp;
}

void SdlAudioOutput::QuitSubsystem() {
  // Quitting closes every device, and so waits for one left inside the mixer.
  if (!m_subsystemUp || m_bDeviceLeft) return;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m_subsystemUp = false;
}

void SdlAudioOutput::EnumerateDevices(AudioDeviceProc proc, void* context) {
  if (!InitSubsystem() || !proc(nullptr, DEFAULT_AUDIO_DEVICE_NAME, "", context)) return;
  const int count = SDL_GetNumAudioDevices(0);
  if (count < 0) {
    // The driver cannot list its devices; its default one may still open.
    const int32_t id = 0;
    proc(&id, "SDL default device", "", context);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (!proc(&i, name && *name ? name : "SDL audio device", "", context)) return;
  }
}

bool SdlAudioOutput::Open(Mixer& mixer) {
  Close();
  if (!InitSubsystem()) return false;
  // The device plays full quality whatever primary format the sound layer recorded.
  const WAVEFORMATEX format = OutputFormat();
  auto* pull = new Pull;
  pull->mixer = &mixer;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.nSamplesPerSec);
  want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.nChannels);
  want.samples = 1024;
  want.callback = Callback;
  want.userdata = pull;
  pull->silence = format.wBitsPerSample == 8 ? 0x80 : 0;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts our output format to whatever the device plays.
  m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (m_device == 0) {
    delete pull;
    return false;
  }
  m_lpPull = pull;
  // Room for a whole buffer of the device before it starts: its thread allocates nothing. Without
  // the memory the buffers are mixed in pieces.
  mixer.ReserveRender(have.samples, have.channels);
  SDL_PauseAudioDevice(m_device, 0);
  return true;
}

void SdlAudioOutput::Close() {
  if (m_device != 0) {
    if (m_lpPull->stopped.load() && m_lpPull->inMixer.load()) {
      // Closing would wait for the device's thread for ever; it keeps its state.
      m_bDeviceLeft = true;
    } else {
      // Closing waits for a running callback, so the mixer is free afterwards.
      SDL_CloseAudioDevice(m_device);
      delete m_lpPull;
    }
    m_device = 0;
    m_lpPull = nullptr;
  }
}

bool SdlAudioOutput::StopWithin(int waitMs) {
  if (m_device == 0) return true;
  m_lpPull->stopped.store(true);
  // 1 ms polls: at least `waitMs` of real time.
  for (int waited = 0; m_lpPull->inMixer.load(); ++waited) {
    if (waited >= waitMs) return false;
    SleepReal(1);
  }
  return true;
}

}  // namespace t4::platform
