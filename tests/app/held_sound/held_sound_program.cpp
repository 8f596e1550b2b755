// The program as main runs it, on the sound device of the tests (SDL's dummy driver, which pulls
// the mix on a thread of its own in real time, as a sound card's does), with one more voice once
// start-up is done: a voice whose mix never returns. The audio thread then stays inside the
// mixer, holding its lock, as it would in a song whose decoding never ends.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/test_program_main.h"
#include "audio/sound_effects.h"
#include "platform/audio/audio_output.h"

namespace {

class NeverReturningVoice final : public t4::platform::MixerStream {
 public:
  void Mix(std::span<float>, int, uint32_t) override {
    // Said once, so that a test knows the device really is held.
    if (!m_bEntered.exchange(true)) std::fputs("held sound: the voice holds the mixer\n", stderr);
    for (;;) pause();
  }

 private:
  std::atomic<bool> m_bEntered{false};
};

void AddNeverReturningVoice() {
  if (!DS_AddStream(std::make_shared<NeverReturningVoice>())) std::fputs("held sound: no sound device\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  RUNOPTIONS options;
  if (const int status = t4::test::ReadProgramCommandLine(argc, argv, "held sound", options)) return status;
  t4::platform::SdlAudioOutput device;
  options.lpSoundOutput = &device;
  options.lpfnStarted = &AddNeverReturningVoice;
  return RunProgram(options);
}
