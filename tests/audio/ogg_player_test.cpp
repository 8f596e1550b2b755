// The Ogg player over the sound output: a file encoded by the test plays once or looped, at the
// slot's volume, and the music manager drives MIDI and Ogg through the same output.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/bgm.h"
#include "audio/midi_output.h"
#include "audio/ogg_player.h"
#include "platform/message_box.h"
#include "platform/midi/fluid_midi_synth.h"
#include "platform/ogg/vorbis_books.h"
#include "platform/open_failure.h"
#include "sound_fixture.h"
#include "support/ogg_writer.h"
#include "support/smf_writer.h"
#include "support/synthetic_vorbis.h"

namespace {

using namespace t4::test;
namespace t4p = t4::platform;

constexpr uint32_t RATE = 44100;

class OggPlayerTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
    // A quarter of a second of 440 Hz at half scale.
    m_dir.WriteFile("bgm/tone.ogg", MakeOggSine(RATE, 1, RATE / 4, 440.0, 0.5));
    m_dir.WriteFile("bgm/noise.ogg", "OggS but not really");
  }
  void TearDown() override {
    t4p::SetMidiOutDevice(nullptr);
    g_MidiOutput.SetSynthMaker(nullptr);
    SoundFixture::TearDown();
  }

  // Root mean square of the next `seconds` of the device's output (left channel).
  float Rms(double seconds) {
    std::vector<float> out(2 * static_cast<size_t>(seconds * RATE));
    m_output.RenderFloat(out, 2, RATE);
    double sum = 0.0;
    for (size_t i = 0; i < out.size(); i += 2) sum += out[i] * out[i];
    return static_cast<float>(std::sqrt(sum / (out.size() / 2)));
  }
  static BGMOGGSLOT Slot(const char* file, int volume) {
    BGMOGGSLOT slot{};
    std::snprintf(slot.szFile, sizeof(slot.szFile), "%s", file);
    slot.nVolume = volume;
    return slot;
  }

  cOggPlayer m_player;
};

constexpr float TONE_RMS = 0.5f / 1.41421356f;

// The song with the first code length of its first code book one longer or shorter, and the page's
// checksum made right again: a code tree with a hole or an overlap.
std::string WithBrokenCodeBook(std::string song) {
  const size_t setup = song.find("\x05vorbis");
  // After the packet's type and name: the count of books, the book's sync pattern, its dimensions
  // (16 bits) and entries (24 bits), then a byte that starts with the flags "ordered" and "sparse"
  // and then the first code length.
  const size_t flags = setup + 7 + 1 + 3 + 2 + 3;
  const size_t page = song.rfind("OggS", setup);
  if (setup == std::string::npos || page == std::string::npos || (song[flags] & 3) != 0) return {};
  song[flags] = static_cast<char>(song[flags] ^ 4);
  auto* bytes = reinterpret_cast<unsigned char*>(song.data()) + page;
  long body = 0;
  for (int i = 0; i < bytes[26]; ++i) body += bytes[27 + i];
  ogg_page header{bytes, 27 + bytes[26], bytes + 27 + bytes[26], body};
  ogg_page_checksum_set(&header);
  return song;
}

TEST_F(OggPlayerTest, PlaysOnceOrLoopedThroughTheSoundOutput) {
  ASSERT_TRUE(m_player.Init());
  ASSERT_TRUE(m_player.SetChannels(1));
  const BGMOGGSLOT slot = Slot("bgm\\Tone.ogg", 100);

  ASSERT_TRUE(m_player.Play(0, &slot, false, slot.nVolume));
  EXPECT_EQ(m_player.GetPlayingChannel(), 0);
  EXPECT_NEAR(Rms(0.2), TONE_RMS, 0.03f);
  Rms(0.1);
  EXPECT_EQ(Rms(0.2), 0.0f);
  EXPECT_FALSE(m_player.GetObject(0)->IsPlaying());

  ASSERT_TRUE(m_player.Play(0, &slot, true, slot.nVolume));
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(Rms(0.05), TONE_RMS, 0.05f) << i;
  EXPECT_TRUE(m_player.GetObject(0)->IsPlaying());
  m_player.Stop();
  EXPECT_EQ(m_player.GetPlayingChannel(), -1);
  EXPECT_EQ(Rms(0.05), 0.0f);
}

TEST_F(OggPlayerTest, VolumeIsSetBelowOneHundredPercentAndClamped) {
  ASSERT_TRUE(m_player.Init());
  ASSERT_TRUE(m_player.SetChannels(1));
  struct Case {
    int volume;
    float expected;
  };
  // At 100 and above the object keeps its own level, which every new song starts from.
  for (const Case& c : {Case{50, 0.5f}, Case{100, 1.0f}, Case{0, 0.0f}, Case{150, 1.0f}, Case{-20, 0.0f}}) {
    const BGMOGGSLOT slot = Slot("bgm\\tone.ogg", c.volume);
    ASSERT_TRUE(m_player.Play(0, &slot, true, slot.nVolume));
    EXPECT_FLOAT_EQ(m_player.GetObject(0)->Volume(), c.expected) << c.volume;
    EXPECT_NEAR(Rms(0.1), TONE_RMS * c.expected, 0.05f) << c.volume;
  }
}

TEST_F(OggPlayerTest, FilesThatDoNotPlayAndAMissingLibrary) {
  ASSERT_TRUE(m_player.Init());
  ASSERT_TRUE(m_player.SetChannels(1));
  const BGMOGGSLOT tone = Slot("bgm\\tone.ogg", 100);
  ASSERT_TRUE(m_player.Play(0, &tone, true, 100));
  // An empty name is refused before anything changes: the song goes on.
  const BGMOGGSLOT empty = Slot("", 100);
  EXPECT_FALSE(m_player.Play(0, &empty, true, 100));
  EXPECT_FALSE(m_player.Play(0, nullptr, true, 100));
  EXPECT_GT(Rms(0.05), 0.2f);
  // A file that does not load stops the song before it; so does a channel without an object.
  for (const char* file : {"bgm\\noise.ogg", "bgm\\missing.ogg"}) {
    const BGMOGGSLOT bad = Slot(file, 100);
    ASSERT_TRUE(m_player.Play(0, &tone, true, 100));
    EXPECT_FALSE(m_player.Play(0, &bad, true, 100)) << file;
    EXPECT_EQ(m_player.GetPlayingChannel(), -1);
    EXPECT_EQ(Rms(0.05), 0.0f);
  }
  EXPECT_FALSE(m_player.Play(1, &tone, true, 100));
  m_player.Release();
  EXPECT_EQ(m_player.GetObject(0), nullptr);

  t4p::ScriptedMessageBoxBackend boxes;
  {
    t4p::ScopedMessageBoxBackend installed(boxes);
    cOggPlayer missing([]() -> CREATEVOX { return nullptr; });
    EXPECT_FALSE(missing.Init());
  }
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "oggの初期化に失敗！");
}

TEST_F(OggPlayerTest, BrokenFilesPlayNothingAndSayWhyInOneLine) {
  ASSERT_TRUE(m_player.Init());
  ASSERT_TRUE(m_player.SetChannels(1));
  std::string random(3000, '\0');
  uint32_t state = 1;
  for (char& c : random) c = static_cast<char>((state = state * 214013u + 2531011u) >> 16);
  m_dir.WriteFile("bgm/empty.ogg", "");
  m_dir.WriteFile("bgm/random.ogg", random);
  // Cut inside the headers: nothing of the song can be decoded.
  m_dir.WriteFile("bgm/cut.ogg", MakeOggSine(RATE, 1, RATE / 4, 440.0, 0.5).substr(0, 200));
  // Headers the decoder takes, with a code book it cannot build once it starts decoding.
  const std::string badBook = WithBrokenCodeBook(MakeOggSine(RATE, 1, RATE / 4, 440.0, 0.5));
  ASSERT_FALSE(badBook.empty());
  m_dir.WriteFile("bgm/badbook.ogg", badBook);
  std::filesystem::create_directories(m_dir.Path() / "bgm/folder.ogg");
  struct Case {
    const char* file;
    std::string line;
  };
  const std::string notFile = std::string("（") + t4::platform::OpenFailureReason(EISDIR) + "）";
  const std::string notFound = std::string("（") + t4::platform::OpenFailureReason(ENOENT) + "）";
  const Case cases[] = {
      {"bgm\\empty.ogg", "Ogg bgm\\empty.ogg Init ファイルが空"},
      {"bgm\\random.ogg", "Ogg bgm\\random.ogg Init Ogg Vorbisでない"},
      {"bgm\\cut.ogg", "Ogg bgm\\cut.ogg Init Ogg Vorbisでない"},
      {"bgm\\badbook.ogg", "Ogg bgm\\badbook.ogg Init Ogg Vorbisでない"},
      {"bgm\\folder.ogg", "Ogg bgm\\folder.ogg Create ファイルが開けません" + notFile},
      {"bgm\\missing.ogg", "Ogg bgm\\missing.ogg Create ファイルが開けません" + notFound},
  };
  const BGMOGGSLOT tone = Slot("bgm\\tone.ogg", 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(m_player.Play(0, &tone, true, 100));
    const std::string before = ReportLog();
    const BGMOGGSLOT bad = Slot(c.file, 100);
    EXPECT_FALSE(m_player.Play(0, &bad, true, 100));
    EXPECT_EQ(Rms(0.05), 0.0f);
    const std::string log = ReportLog();
    ASSERT_EQ(log.substr(0, before.size()), before);
    EXPECT_EQ(log.substr(before.size()), c.line + "\n");
  }
}

TEST_F(OggPlayerTest, CutOrBrokenSongsPlayWhatIsWholeAndSayWhyInOneLine) {
  ASSERT_TRUE(m_player.Init());
  ASSERT_TRUE(m_player.SetChannels(1));
  // Three seconds at half the output's rate: the headers, then two pages of audio.
  constexpr uint32_t SONG_RATE = RATE / 2;
  constexpr uint32_t SONG_FRAMES = 3 * SONG_RATE;
  size_t headerBytes = 0;
  const std::string song = MakeOggSine(SONG_RATE, 2, SONG_FRAMES, 440.0, 0.5, &headerBytes);
  const size_t audioBytes = song.size() - headerBytes;
  ASSERT_GT(headerBytes, song.size() / 4);
  ASSERT_LT(headerBytes, song.size() / 2);
  // A byte changed inside the first page of audio: that page is dropped and the rest plays.
  const size_t secondPage = song.find("OggS", headerBytes + 1);
  ASSERT_NE(secondPage, std::string::npos);
  const size_t lastPage = song.rfind("OggS");
  ASSERT_GT(lastPage, headerBytes);
  std::string broken = song;
  broken[headerBytes + 100] = static_cast<char>(broken[headerBytes + 100] ^ 0x55);
  struct Case {
    const char* file;
    std::string bytes;
    size_t wholeFrom, wholeTo;  // the bytes of audio the song is whole in
    const char* line;
  };
  const Case cases[] = {
      {"bgm\\quarter.ogg", song.substr(0, song.size() / 4), 0, 0, "Init Ogg Vorbisでない"},
      {"bgm\\half.ogg", song.substr(0, song.size() / 2), headerBytes, song.size() / 2,
       "Init ファイルが途中で切れている"},
      {"bgm\\threequarters.ogg", song.substr(0, song.size() * 3 / 4), headerBytes, song.size() * 3 / 4,
       "Init ファイルが途中で切れている"},
      {"bgm\\short.ogg", song.substr(0, song.size() - 100), headerBytes, song.size() - 100,
       "Init ファイルが途中で切れている"},
      {"bgm\\broken.ogg", broken, secondPage, song.size(), "Init ファイルが壊れている"},
      {"bgm\\pageend.ogg", song.substr(0, lastPage), headerBytes, lastPage, "Init ファイルが途中で切れている"},
      // A whole song with bytes after it that are no page plays to its end: it is not cut.
      {"bgm\\tagged.ogg", song + "TAG" + std::string(125, 'x'), headerBytes, song.size(), "Init ファイルが壊れている"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = c.file;
    path[3] = '/';
    m_dir.WriteFile(path, c.bytes);
    const std::string before = ReportLog();
    const BGMOGGSLOT slot = Slot(c.file, 100);
    EXPECT_EQ(m_player.Play(0, &slot, false, 100), c.wholeTo > 0);
    // Output frames that sound, at twice the song's rate, until the song ends.
    int sounding = 0;
    std::vector<float> out(2 * RATE / 20);
    for (int i = 0; i < 100 && m_player.GetObject(0)->IsPlaying(); ++i) {
      std::fill(out.begin(), out.end(), 0.0f);
      m_output.RenderFloat(out, 2, RATE);
      for (size_t f = 0; f < out.size(); f += 2) sounding += std::fabs(out[f]) > 0.01f;
    }
    const double whole = 2.0 * SONG_FRAMES * static_cast<double>(c.wholeTo - c.wholeFrom) / audioBytes;
    EXPECT_NEAR(sounding, whole, 0.1 * 2 * SONG_FRAMES);
    const std::string log = ReportLog();
    ASSERT_EQ(log.substr(0, before.size()), before);
    EXPECT_EQ(log.substr(before.size()), std::string("Ogg ") + c.file + " " + c.line + "\n");
  }
}

// The decoder reads a link's comment and setup headers again at every link and every pass of a
// looped song, on the audio thread, with a block of memory for each comment: headers beyond the
// limits are refused when the song loads, in bytes as in comments, in any link; so are channels
// and rates beyond the decoder's.
TEST_F(OggPlayerTest, HeadersBeyondTheLimitsAreRefusedAndNamed) {
  ASSERT_TRUE(m_player.Init());
  ASSERT_TRUE(m_player.SetChannels(1));
  const auto song = [](size_t vendorBytes, uint32_t comments) {
    return MakeVorbisSong({.vendorBytes = vendorBytes, .emptyComments = comments});
  };
  const auto chain = [](std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* line;  // empty: the song plays
  };
  const Case cases[] = {
      {"bgm\\vendor.ogg", song(size_t{1} << 20, 0), "Init ヘッダーが大きすぎる"},
      {"bgm\\tags.ogg", song(960u << 10, t4p::VORBIS_COMMENTS_MAX), ""},
      {"bgm\\moretags.ogg", song(0, t4p::VORBIS_COMMENTS_MAX + 1), "Init コメントが多すぎる"},
      // The same bytes as the longest vendor text that plays, as empty comments.
      {"bgm\\emptytags.ogg", song(0, (960u << 10) / 4), "Init コメントが多すぎる"},
      {"bgm\\secondlink.ogg",
       chain(MakeVorbisSong({.serial = 1}),
             MakeVorbisSong({.emptyComments = t4p::VORBIS_COMMENTS_MAX + 1, .serial = 2})),
       "Init コメントが多すぎる"},
      // Valid songs beyond the decoder's limits say which limit, not that they are no Vorbis.
      {"bgm\\h_9ch.ogg", MakeVorbisSong({.channels = 9}), "Init チャンネルが多すぎる（9チャンネル、最大8）"},
      {"bgm\\h_255ch.ogg", MakeVorbisSong({.channels = 255}), "Init チャンネルが多すぎる（255チャンネル、最大8）"},
      {"bgm\\h_200k.ogg", MakeVorbisSong({.rate = 200000}),
       "Init サンプリングレートが高すぎる（200000Hz、最大192000Hz）"},
      {"bgm\\h_9ch_200k.ogg", MakeVorbisSong({.channels = 9, .rate = 200000}),
       "Init チャンネルが多すぎる（9チャンネル、最大8）"},
      {"bgm\\h_link9ch.ogg", chain(MakeVorbisSong({.serial = 1}), MakeVorbisSong({.channels = 9, .serial = 2})),
       "Init チャンネルが多すぎる（9チャンネル、最大8）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = c.file;
    path[3] = '/';
    m_dir.WriteFile(path, std::string(c.bytes.begin(), c.bytes.end()));
    const std::string before = ReportLog();
    const BGMOGGSLOT slot = Slot(c.file, 100);
    const bool plays = *c.line == '\0';
    EXPECT_EQ(m_player.Play(0, &slot, true, 100), plays);
    EXPECT_EQ(m_player.GetObject(0)->IsPlaying(), plays);
    const std::string log = ReportLog();
    ASSERT_EQ(log.substr(0, before.size()), before);
    EXPECT_EQ(log.substr(before.size()), plays ? "" : std::string("Ogg ") + c.file + " " + c.line + "\n");
  }
}

TEST_F(OggPlayerTest, MusicManagerPlaysMidiAndOggThroughTheSoundOutput) {
  m_dir.WriteFile(
      "bgm/song.mid",
      MakeSmf({0, 96, {Event(0, {0xC0, 0}) + Event(0, {0x90, 64, 110}) + Event(960, {0x80, 64, 0}) + EndOfTrack(0)}}));
  BGMOGGSLOT oggSlots[BGM_SLOT_COUNT] = {};
  BGMMIDISLOT midiSlots[BGM_SLOT_COUNT] = {};
  {
    cBgm bgm;
    g_MidiOutput.SetSynthMaker(
        [](const t4p::SoundFontFile& soundFont) { return t4p::FluidMidiSynth::Create(soundFont); });
    InstallMusicPlayers(bgm);
    // Without the outside MIDI library the stream players take the MIDI music.
    ASSERT_TRUE(bgm.Init(1, oggSlots, midiSlots, BGM_SLOT_COUNT, false));
    ASSERT_TRUE(bgm.SetFile(BGM_SLOT_TITLE, "bgm\\song.MID", 100));
    ASSERT_TRUE(bgm.Play(0, BGM_SLOT_TITLE, true, false, true));
    if (t4p::ChooseSoundFont("").empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    EXPECT_GT(Rms(0.3), 0.005f);
    ASSERT_TRUE(bgm.SetFile(BGM_SLOT_STAGE, "bgm\\tone.ogg", 100));
    ASSERT_TRUE(bgm.Play(0, BGM_SLOT_STAGE, true, false, true));
    Rms(1.0);  // the MIDI song's last sound dies away
    EXPECT_NEAR(Rms(0.2), TONE_RMS, 0.05f);
    bgm.Stop();
    Rms(2.0);
    EXPECT_LT(Rms(0.1), 1e-4f);
    bgm.Release();
  }
}

}  // namespace
