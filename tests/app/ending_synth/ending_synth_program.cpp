// The program as main runs it, on the sound device of the tests (SDL's dummy driver, which pulls
// the mix on a thread of its own, as a sound card's does), with a MIDI synthesiser that ends the
// process by exit(3) from inside a render: on the device's thread, while the song's stream holds
// its lock, as the MIDI library's parallel runtime does when an allocation of its own fails there.
// The synthesiser takes over once start-up is done, so the first song plays on it.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/program.h"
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
  std::string error;
  if (!ParseRunOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "ending synth: %s\n", error.c_str());
    return 2;
  }
  if (!options.strProjectDir.empty() && chdir(options.strProjectDir.c_str()) != 0) return 1;
  t4::platform::SdlAudioOutput device;
  options.lpSoundOutput = &device;
  options.lpfnStarted = &PlayMusicOnTheEndingSynth;
  return RunProgram(options);
}
