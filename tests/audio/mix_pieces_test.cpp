// A buffer longer than the room the mixer has is mixed in pieces of that room: what is heard is
// the same, byte for byte, as when the whole buffer is mixed in one go, whatever the device's
// buffer size, for sound effects on each of their ways to the output's rate, a MIDI song and an
// Ogg song playing together.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/midi/fluid_midi_synth.h"
#include "platform/midi/midi_stream.h"
#include "platform/ogg/ogg_voice.h"
#include "support/ogg_writer.h"
#include "support/wav_writer.h"

namespace mix_pieces_test {

namespace t4p = t4::platform;

// Long enough for the effects to end, loop and come round and for notes to start and end.
constexpr size_t HEARD_FRAMES = t4p::OUTPUT_RATE;

// A rising saw, so that every frame differs from its neighbours.
std::vector<uint8_t> Saw(uint16_t channels, size_t frames) {
  std::vector<int> values;
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) values.push_back(static_cast<int>((f * 97 + c * 5000) % 16000) - 8000);
  const std::string pcm = t4::test::Pcm16(values);
  return {pcm.begin(), pcm.end()};
}

struct Song {
  std::vector<DWORD> records;
  t4p::MIDIHDR header;
};

// Notes that start and end at ticks no buffer size divides.
void QueueNotes(t4p::MidiStream& stream, Song& song) {
  for (int i = 0; i < 12; ++i) {
    const DWORD note = 48 + static_cast<DWORD>(i) * 3;
    song.records.insert(song.records.end(),
                        {DWORD{7} + static_cast<DWORD>(i % 5), 0, t4p::MEVT_F_SHORT | 0x600090u | (note << 8)});
    song.records.insert(song.records.end(), {DWORD{11}, 0, t4p::MEVT_F_SHORT | 0x000080u | (note << 8)});
  }
  song.header.lpData = reinterpret_cast<char*>(song.records.data());
  song.header.dwBufferLength = song.header.dwBytesRecorded = static_cast<DWORD>(song.records.size() * sizeof(DWORD));
  song.header.dwFlags = t4p::MHDR_PREPARED;
  ASSERT_EQ(stream.Out(&song.header), t4p::MMSYSERR_NOERROR);
  ASSERT_EQ(stream.Restart(), t4p::MMSYSERR_NOERROR);
}

// What the device hears in buffers of `bufferFrames`, with room made for a whole buffer or not;
// with the MIDI song where `music` asks for it and a soundfont is installed.
std::vector<uint8_t> Hear(const WAVEFORMATEX& format, size_t bufferFrames, bool roomForABuffer, bool music) {
  t4p::Mixer mixer;
  if (roomForABuffer) {
    EXPECT_TRUE(mixer.ReserveRender(bufferFrames, format.nChannels));
  }
  // At the output's rate, converted whole, and a loop converted as it plays.
  const struct {
    uint32_t rate;
    uint16_t channels;
    size_t frames;
    bool loop;
  } effects[] = {{t4p::OUTPUT_RATE, 2, 30011, false}, {22050, 1, 9001, false}, {32000, 2, 7001, true}};
  for (const auto& e : effects) {
    const t4p::SoundBufferId id =
        mixer.CreateBuffer(t4p::MakePcmFormat(e.rate, 16, e.channels), Saw(e.channels, e.frames));
    EXPECT_NE(id, 0);
    EXPECT_TRUE(mixer.Play(id, e.loop));
  }
  std::shared_ptr<t4p::MidiSynth> synth = music ? t4p::FluidMidiSynth::Create(t4p::SOUNDFONT_SMALL) : nullptr;
  Song song;
  if (synth) {
    auto midi = std::make_shared<t4p::MidiStream>(synth, 0);
    QueueNotes(*midi, song);
    EXPECT_TRUE(mixer.AddStream(midi));
  }
  auto ogg = std::make_shared<t4p::OggVoice>();
  const std::string oggSong = t4::test::MakeOggSine(22050, 2, 20000, 330.0, 0.4);
  EXPECT_EQ(ogg->LoadBytes({oggSong.begin(), oggSong.end()}), t4p::OggLoad::Ok);
  ogg->Play();
  EXPECT_TRUE(mixer.AddStream(ogg));

  std::vector<uint8_t> heard;
  std::vector<uint8_t> buffer(bufferFrames * format.nBlockAlign);
  for (size_t done = 0; done < HEARD_FRAMES; done += bufferFrames) {
    mixer.Render(buffer, format);
    heard.insert(heard.end(), buffer.begin(), buffer.end());
  }
  return heard;
}

TEST(MixPieces, ABufferMixedInPiecesSoundsAsOneMixedWhole) {
  const WAVEFORMATEX stereo = t4p::MakePcmFormat(t4p::OUTPUT_RATE, 16, 2);
  const WAVEFORMATEX mono = t4p::MakePcmFormat(t4p::OUTPUT_RATE, 8, 1);
  // Just over the room a mixer is made with, twice that, and sizes nothing divides. The MIDI
  // synthesiser takes a third of a second to load: one case hears it.
  const struct {
    const WAVEFORMATEX& format;
    size_t frames;
    bool music;
  } cases[] = {{stereo, 1025, false}, {stereo, 2048, false}, {stereo, 6001, true}, {mono, 3000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.format.wBitsPerSample) + " bits, " + std::to_string(c.format.nChannels) +
                 " channels, buffers of " + std::to_string(c.frames) + " frames");
    const std::vector<uint8_t> whole = Hear(c.format, c.frames, true, c.music);
    const std::vector<uint8_t> pieces = Hear(c.format, c.frames, false, c.music);
    ASSERT_EQ(whole.size(), pieces.size());
    const auto differs = std::mismatch(whole.begin(), whole.end(), pieces.begin());
    EXPECT_TRUE(differs.first == whole.end()) << "they differ from byte " << (differs.first - whole.begin());
    EXPECT_NE(std::count(whole.begin(), whole.end(), whole.front()), static_cast<std::ptrdiff_t>(whole.size()))
        << "nothing was heard";
  }
}

}  // namespace mix_pieces_test
