// The program as main runs it, on the sound device of the tests (SDL's dummy driver, which pulls
// the mix on a thread of its own, as a sound card's does), with a MIDI synthesiser that ends the
// process by exit(3) from inside a render: on the device's thread, while the song's stream holds
// its lock, as the MIDI library's parallel runtime does when an allocation of its own fails there.
// The synthesiser takes over once start-up is done, so the first song plays on it.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/test_program_main.h"
#include "audio/midi_output.h"
#include "platform/audio/audio_output.h"
#include "platform/midi/midi_synth.h"

namespace {

// Renders this many times, then ends the process in the next.
constexpr int RENDERS_BEFORE_END = 20;

class EndingSynth final : public t4::platform::MidiSynth {
 public:
  void ShortMessage(uint32_t) override {}
  void LongMessage(std::span<const uint8_t>) override {}
  void AllNotesOff() override {}
  void Reset() override {}
  void Render(std::span<float>, int, uint32_t) override {
    if (m_nRenders.fetch_add(1) < RENDERS_BEFORE_END) return;
    std::fputs("ending synth: exit from the sound device's thread\n", stderr);
    std::exit(3);
  }

 private:
  std::atomic<int> m_nRenders{0};
};

void PlayMusicOnTheEndingSynth() {
  g_MidiOutput.SetSynthMaker([](const t4::platform::SoundFontFile&) { return std::make_shared<EndingSynth>(); });
}

}  // namespace

int main(int argc, char** argv) {
  RUNOPTIONS options;
  if (const int status = t4::test::ReadProgramCommandLine(argc, argv, "ending synth", options)) return status;
  t4::platform::SdlAudioOutput device;
  options.lpSoundOutput = &device;
  options.lpfnStarted = &PlayMusicOnTheEndingSynth;
  return RunProgram(options);
}
