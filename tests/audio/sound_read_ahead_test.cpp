// Sounds read and converted ahead of the sound layer's start are loaded as if the loader had read
// them: the same lines in the log, in the same places, and the same samples from every play,
// however much of the list the look ahead got through before a close or its end, and whatever
// changed in the list since it looked.
#include <gtest/gtest.h>
#include <dirent.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "sound_fixture.h"
#include "support/patience.h"
#include "support/told_cores.h"

namespace {

using t4::platform::OUTPUT_RATE;
using t4::test::WavSpec;

// Calls of the look ahead's close before it says yes; below zero, never.
std::atomic<int> g_nCallsBeforeClose{-1};
bool CloseAfterSomeCalls() {
  int left = g_nCallsBeforeClose.load();
  while (left > 0 && !g_nCallsBeforeClose.compare_exchange_weak(left, left - 1)) {
  }
  return left == 0;
}

// Threads of this process named as the sound load names its own.
int SoundLoadThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "t4 sound load") ++count;
  }
  return count;
}

class SoundReadAhead : public t4::test::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // Good sounds of the rates effects come in, each to be converted, among the three a load
    // refuses: one that is no WAV file, one that is missing, one too large for any buffer.
    const std::string good[] = {Chirp("a.wav", 11025, 8, 1), Chirp("b.wav", 22050, 16, 1), Chirp("c.wav", 48000, 16, 2),
                                Chirp("d.wav", 44100, 16, 1), Chirp("e.wav", 96000, 16, 2)};
    const std::string broken = Wave("broken.wav", "RIFX but not a wave file at all");
    WavSpec spec;
    spec.declaredDataBytes = t4::platform::MAX_BUFFER_BYTES + 1;
    spec.declaredRiffBytes = 36 + t4::platform::MAX_BUFFER_BYTES + 1;
    const std::string large = Wave("large.wav", t4::test::MakeWav(spec));
    std::filesystem::resize_file(m_dir.Path() / "wave" / "large.wav",
                                 44 + uint64_t{t4::platform::MAX_BUFFER_BYTES} + 1);
    const std::string files[] = {good[0], broken,  good[1], "wave\\missing.wav", good[2], large,
                                 good[3], good[4], good[0]};
    m_Infos.assign(std::size(files), DSSOUNDINFO{});
    for (size_t i = 0; i < std::size(files); ++i) {
      std::snprintf(m_Infos[i].szFile, MAX_PATH, "%s", files[i].c_str());
      m_Infos[i].nBufferCount = 1;
    }
    StartSound();
  }

  // Half a second of a chirp at half scale, the right side a fifth up.
  std::string Chirp(const char* name, uint32_t rate, uint16_t bits, uint16_t channels) {
    std::vector<int> values;
    for (uint32_t f = 0; f < rate / 2; ++f) {
      const double t = static_cast<double>(f) / rate;
      for (int c = 0; c < channels; ++c) {
        const double x = 0.5 * std::sin(2.0 * M_PI * (200.0 * t + 3800.0 * t * t) * (c == 0 ? 1.0 : 1.5));
        values.push_back(bits == 8 ? static_cast<int>(std::lround(128.0 + 127.0 * x))
                                   : static_cast<int>(std::lround(32767.0 * x)));
      }
    }
    WavSpec spec;
    spec.rate = rate;
    spec.bits = bits;
    spec.channels = channels;
    spec.samples = bits == 8 ? t4::test::Pcm8(values) : t4::test::Pcm16(values);
    return Wave(name, t4::test::MakeWav(spec));
  }

  // What a load of the list came to: its lines, and each sound's first play at the device's rate
  // (empty for one left out).
  struct Loaded {
    std::string lines;
    std::vector<std::vector<float>> plays;
  };
  Loaded Load() {
    const size_t before = ReportLog().size();
    g_SoundList.assign(m_Infos.size(), DSSOUNDDATA{});
    DS_LoadSounds(g_SoundList, m_Infos, 0);
    Loaded loaded;
    loaded.lines = ReportLog().substr(before);
    for (DSSOUNDDATA& sound : g_SoundList) {
      std::vector<float> play;
      if (!sound.Buffers.empty()) {
        DS_Play(&sound, 0);
        play.resize(2 * OUTPUT_RATE * 6 / 10);
        m_output.RenderFloat(play, 2, OUTPUT_RATE);
      }
      DS_ReleaseSound(&sound);
      loaded.plays.push_back(std::move(play));
    }
    return loaded;
  }

  cSafeVector<DSSOUNDINFO> m_Infos;
};

// However far the look ahead got before its close (at once, part of the way, never) and on one
// core or several, and where the list it looked at names another file at one entry, or lacks the
// list's last entries, the load writes the lines of a load that read every sound itself, and
// every sound plays bit for bit the same.
TEST_F(SoundReadAhead, ALoadOfSoundsReadAheadIsTheLoadOfSoundsReadThen) {
  const Loaded expected = Load();
  // The three refusals are said, and the good sounds play.
  ASSERT_NE(expected.lines.find("broken.wav"), std::string::npos) << expected.lines;
  ASSERT_NE(expected.lines.find("missing.wav"), std::string::npos) << expected.lines;
  ASSERT_NE(expected.lines.find("large.wav"), std::string::npos) << expected.lines;
  ASSERT_FALSE(expected.plays[0].empty());
  ASSERT_TRUE(expected.plays[1].empty());

  enum class Change { None, OtherFile, Shorter };
  const struct {
    int cores;
    int callsBeforeClose;
    Change change;
  } CASES[] = {
      {1, -1, Change::None},      {2, -1, Change::None},    {4, -1, Change::None},
      {2, 0, Change::None},       {1, 3, Change::None},     {2, 12, Change::None},
      {2, -1, Change::OtherFile}, {1, -1, Change::Shorter}, {4, -1, Change::Shorter},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(testing::Message() << c.cores << " cores, closed after " << c.callsBeforeClose
                                    << " looks, list changed " << static_cast<int>(c.change));
    const t4::test::ToldCores cores(c.cores);
    cSafeVector<DSSOUNDINFO> seen(m_Infos.begin(), m_Infos.end());
    if (c.change == Change::OtherFile) std::snprintf(seen[4].szFile, MAX_PATH, "%s", m_Infos[6].szFile);
    if (c.change == Change::Shorter) seen.resize(3);
    g_nCallsBeforeClose = c.callsBeforeClose;
    DS_ReadSoundsAhead(seen, &CloseAfterSomeCalls);
    const Loaded loaded = Load();
    g_nCallsBeforeClose = -1;
    EXPECT_EQ(loaded.lines, expected.lines);
    ASSERT_EQ(loaded.plays.size(), expected.plays.size());
    for (size_t i = 0; i < expected.plays.size(); ++i)
      EXPECT_TRUE(loaded.plays[i] == expected.plays[i]) << "sound " << i;
    EXPECT_EQ(SoundLoadThreads(), 0) << "the load returned with a thread of the look ahead running";
  }
}

// A look ahead that nothing takes from (a start that fails or closes before its sounds) ends when
// told to, in the middle of its reading: no thread of it runs on, no line is written, and a load
// after it reads the sounds itself.
TEST_F(SoundReadAhead, ALookAheadEndedBeforeTheLoadLeavesNoThreadAndNoLine) {
  const Loaded expected = Load();
  // Files that take long to read: a moment of sound behind two million empty chunks, whose headers
  // the reader walks.
  WavSpec spec;
  spec.samples = t4::test::Pcm8(std::vector<int>(100, 140));
  for (const std::string empty = t4::test::MakeChunk("junk", ""); spec.chunksBeforeFmt.size() < (16u << 20);)
    spec.chunksBeforeFmt += empty;
  const std::string slow = Wave("slow.wav", t4::test::MakeWav(spec));
  cSafeVector<DSSOUNDINFO> slowList(100, m_Infos[0]);
  for (size_t i = 1; i < slowList.size(); ++i) std::snprintf(slowList[i].szFile, MAX_PATH, "%s", slow.c_str());
  const size_t before = ReportLog().size();
  for (const int count : {1, 4}) {
    SCOPED_TRACE(testing::Message() << count << " cores");
    const t4::test::ToldCores cores(count);
    static std::atomic<int> looks;
    looks = 0;
    DS_ReadSoundsAhead(slowList, [] {
      ++looks;
      return false;
    });
    // Well into its reading: the first file's read and a few pieces of the second.
    ASSERT_TRUE(t4::test::WaitFor(60, 1, [] { return looks > 20; })) << "the look ahead read nothing";
    DS_EndReadAhead();
    EXPECT_EQ(SoundLoadThreads(), 0) << "a thread of the look ahead runs on after its end";
  }
  EXPECT_EQ(ReportLog().substr(before), "");
  const Loaded loaded = Load();
  EXPECT_EQ(loaded.lines, expected.lines);
  for (size_t i = 0; i < expected.plays.size(); ++i) EXPECT_TRUE(loaded.plays[i] == expected.plays[i]) << "sound " << i;
}

// A sound prepared by the look ahead's mixer counts against the bound on converted sound of the
// mixer that takes it, in the order taken, so that the same sounds go beyond the bound as if that
// mixer had prepared them all; and the look ahead goes on counting it, so that it does not convert
// a later sound whole that the taking mixer will leave to be converted as it plays.
TEST(MixerAdopt, ASoundTakenFromAnotherMixerCountsAgainstTheBoundOfBoth) {
  using namespace t4::platform;
  // 8-bit mono at a quarter of the output rate takes eight times its bytes converted: 200 MiB for
  // each of these, so that one fits the bound and two do not.
  const WAVEFORMATEX format = MakePcmFormat(OUTPUT_RATE / 4, 8, 1);
  const std::vector<uint8_t> pcm(size_t{25} << 20, 128);
  ASSERT_LE(uint64_t{200} << 20, MAX_CONVERTED_BYTES);
  ASSERT_GT(uint64_t{400} << 20, MAX_CONVERTED_BYTES);
  Mixer lookAhead;
  Mixer device;
  auto first = device.Prepare(format, pcm);
  auto second = lookAhead.Prepare(format, pcm);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->how, BufferConversion::Whole);
  EXPECT_EQ(second->how, BufferConversion::Whole);
  // Taken after the device's own: beyond the bound there.
  device.Adopt(*second);
  EXPECT_EQ(second->how, BufferConversion::BeyondBound);
  // The look ahead still counts the one it handed on.
  auto third = lookAhead.Prepare(format, pcm);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->how, BufferConversion::BeyondBound);
  // Taken once the device's own has gone: it fits there now, and counts there.
  first.reset();
  device.Adopt(*third);
  EXPECT_EQ(third->how, BufferConversion::Whole);
  EXPECT_EQ(device.Prepare(format, pcm)->how, BufferConversion::BeyondBound);
}

}  // namespace
