// The lines about damaged sounds and songs follow the game's English setting: a cut WAV, a cut or
// malformed MIDI file, an Ogg song refused or cut, a SysEx message too big for the stream buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "audio/midi_file.h"
#include "audio/midi_stream_player.h"
#include "audio/ogg_player.h"
#include "sound_fixture.h"
#include "support/line_language.h"
#include "support/ogg_writer.h"
#include "support/smf_writer.h"

namespace {

using namespace t4::test;

// Adds an Ogg player to the sound fixture. PlayOgg opens a file once and stops at once, so only
// its opening is attempted and logged.
class AudioEnglishLines : public SoundFixture {
 protected:
  void PlayOgg(const char* file) {
    BGMOGGSLOT slot{};
    // snprintf cuts the name to the slot's buffer and always terminates it.
    std::snprintf(slot.szFile, sizeof(slot.szFile), "%s", file);
    m_player.Play(0, &slot, false, 100);
    m_player.Stop();
  }
  cOggPlayer m_player;
};

TEST_F(AudioEnglishLines, DamagedSoundsAndSongsAreNamedInTheLinesLanguage) {
  StartSound();
  ASSERT_TRUE(m_player.Init());
  ASSERT_TRUE(m_player.SetChannels(1));
  WavSpec cutWav;
  // The header claims 1000 data bytes, but only four samples follow, so reading hits the end of
  // the file early.
  cutWav.samples = Pcm8({128, 200, 50, 128});
  cutWav.declaredDataBytes = 1000;
  Wave("cut.wav", MakeWav(cutWav));
  // Note on, then note off ten ticks later, with no end-of-track event. Written alone, this makes
  // the track without an end.
  const std::string notes = Event(0, {0x90, 60, 1}) + Event(10, {0x80, 60, 0});
  m_dir.WriteFile("bgm/cut.mid", MakeSmf({0, 96, {notes}}));
  // Four bytes with the continuation bit set, then 0x00: a five-byte delta, one more than a
  // variable-length number may take.
  m_dir.WriteFile("bgm/bad.mid", MakeSmf({0, 96, {notes + ByteString({0x80, 0x80, 0x80, 0x80, 0x00}) + EndOfTrack()}}));
  m_dir.WriteFile("bgm/empty.ogg", "");
  const std::string song = MakeOggSine(22050, 1, 22050 * 3, 440.0, 0.5);
  // The first half of a three-second sine, cut mid-stream.
  m_dir.WriteFile("bgm/cut.ogg", song.substr(0, song.size() / 2));
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string english;
    std::string japanese;
  };
  const Case cases[] = {
      {"a WAV cut short",
       [] {
         DSWAVEDATA wave;
         DS_ReadWave("wave\\cut.wav", &wave);
       },
       "Wav wave\\cut.wav Init the file is cut short", "Wav wave\\cut.wav Init ファイルが途中で切れている"},
      {"a MIDI track without its end", [] { cSmf smf("bgm\\cut.mid"); }, "Midi bgm\\cut.mid Init a track has no end",
       "Midi bgm\\cut.mid Init トラック終端がない"},
      {"a MIDI delta of five bytes", [] { cSmf smf("bgm\\bad.mid"); },
       "Midi bgm\\bad.mid Init a variable-length number is not valid", "Midi bgm\\bad.mid Init 可変長数値が不正"},
      {"an empty Ogg song", [&] { PlayOgg("bgm\\empty.ogg"); }, "Ogg bgm\\empty.ogg Init the file is empty",
       "Ogg bgm\\empty.ogg Init ファイルが空"},
      {"an Ogg song cut short", [&] { PlayOgg("bgm\\cut.ogg"); }, "Ogg bgm\\cut.ogg Init the file is cut short",
       "Ogg bgm\\cut.ogg Init ファイルが途中で切れている"},
      {"a SysEx bigger than a stream buffer",
       [] {
         // A SysEx payload as large as the whole stream buffer, which therefore cannot fit in it.
         const std::string image = MakeSmf(
             {0, 100, {SysEx(7, std::string(MIDI_BUFFER_SIZE, '\x01')) + Event(1, {0x90, 1, 1}) + EndOfTrack(0)}});
         std::vector<BYTE> buffer(MIDI_BUFFER_SIZE);
         // Offset 22 skips the image header, so conversion starts at the first event.
         cMidiStreamPlayer::ConvertEvents(reinterpret_cast<const BYTE*>(image.data()),
                                          static_cast<uint32_t>(image.size()), 22, buffer.data(), MIDI_BUFFER_SIZE,
                                          "song.mid");
       },
       "Midi song.mid SysEx 24001 bytes do not fit the buffer and are skipped",
       "Midi song.mid SysEx 24001 バイトはバッファに入らないため飛ばします"},
  };
  for (const Case& c : cases) {
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Japanese"));
      // The language applies only within this iteration and is switched back when it ends.
      const ScopedLineLanguage language(english);
      const std::string before = ReportLog();
      c.act();
      // Only what this act added is compared, and it must be exactly one line in the chosen
      // language.
      const std::string added = ReportLog().substr(before.size());
      EXPECT_EQ(added, (english ? c.english : c.japanese) + "\n");
    }
  }
}

}  // namespace
