// A sound of another rate than the device's is converted whole while it loads: a play made at once
// sounds the converted sound from its first frame to its last, and every play of it is the same.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/resampler.h"
#include "platform/language.h"
#include "sound_fixture.h"
#include "support/told_cores.h"

namespace {

using namespace t4::platform;
using t4::test::WavSpec;

using Source = t4::test::SoundSource;

// The rates and sample widths of effects the games ship with.
const Source SOURCES[] = {{"11025-8-mono.wav", 11025, 8, 1},
                          {"22050-16-mono.wav", 22050, 16, 1},
                          {"48000-16-mono.wav", 48000, 16, 1},
                          {"96000-16-stereo.wav", 96000, 16, 2}};

// Half a second of a chirp rising from 200 Hz to 4 kHz at half scale, the right side a fifth up.
std::string ChirpSamples(const Source& s) {
  const auto frames = static_cast<int>(s.rate / 2);
  std::vector<int> values;
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / s.rate;
    for (int c = 0; c < s.channels; ++c) {
      const double phase = 2.0 * M_PI * (200.0 * t + 3800.0 * t * t) * (c == 0 ? 1.0 : 1.5);
      const double x = 0.5 * std::sin(phase);
      values.push_back(s.bits == 8 ? static_cast<int>(std::lround(128.0 + 127.0 * x))
                                   : static_cast<int>(std::lround(32767.0 * x)));
    }
  }
  return s.bits == 8 ? t4::test::Pcm8(values) : t4::test::Pcm16(values);
}

// The sound converted whole, as stereo output frames: what a play at the device's rate must sound.
std::vector<float> Converted(const Source& s, const std::string& pcm) {
  const size_t width = s.bits / 8u * s.channels;
  const auto read = [&](size_t first, size_t count, float* out) {
    for (size_t f = first; f < first + count; ++f) {
      for (int c = 0; c < s.channels; ++c) {
        const auto* p = reinterpret_cast<const uint8_t*>(pcm.data()) + f * width + static_cast<size_t>(c) * s.bits / 8;
        *out++ = s.bits == 8 ? (static_cast<int>(p[0]) - 128) / 128.0f
                             : static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))) / 32768.0f;
      }
    }
  };
  const std::optional<ConvertedSound> sound = ConvertSound(read, pcm.size() / width, s.channels, s.rate, OUTPUT_RATE);
  EXPECT_TRUE(sound.has_value());
  if (!sound) return {};
  std::vector<float> stereo;
  for (size_t i = 0; i < sound->frames.size(); i += s.channels) {
    stereo.push_back(ConvertedValue(sound->frames[i]));
    stereo.push_back(ConvertedValue(sound->frames[i + s.channels - 1]));
  }
  return stereo;
}

size_t ThreadCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

class SoundLoadConversion : public t4::test::SoundFixture {
 protected:
  // Loads every source as one sound of the list, as start-up does; on one core, the loading thread
  // alone converts them, on more, that many threads of its own.
  void LoadAll(bool oneCore = false) {
    StartSound();
    g_SoundList.assign(std::size(SOURCES), DSSOUNDDATA{});
    g_SoundInfoList.assign(std::size(SOURCES), DSSOUNDINFO{});
    for (size_t i = 0; i < std::size(SOURCES); ++i) {
      const Source& s = SOURCES[i];
      WavSpec spec;
      spec.rate = s.rate;
      spec.bits = s.bits;
      spec.channels = s.channels;
      spec.samples = ChirpSamples(s);
      m_pcm.push_back(spec.samples);
      std::snprintf(g_SoundInfoList[i].szFile, MAX_PATH, "%s", Wave(s.name, t4::test::MakeWav(spec)).c_str());
      g_SoundInfoList[i].nBufferCount = 1;
    }
    OnCores(oneCore, [] { DS_LoadSounds(g_SoundList, g_SoundInfoList, 0); });
  }
  // Starts the sound and lists `count` sounds of some 50 pieces of the converter each.
  void DefineLongSounds(size_t count) {
    StartSound();
    g_SoundList.assign(count, DSSOUNDDATA{});
    g_SoundInfoList.assign(count, DSSOUNDINFO{});
    for (size_t i = 0; i < count; ++i) {
      WavSpec spec;
      spec.samples.assign(100'000, static_cast<char>(160));
      std::snprintf(g_SoundInfoList[i].szFile, MAX_PATH, "%s",
                    Wave("s" + std::to_string(i) + ".wav", t4::test::MakeWav(spec)).c_str());
      g_SoundInfoList[i].nBufferCount = 1;
    }
  }
  // Runs `load` on the first core this thread may run on alone, where `oneCore`, then gives the
  // thread its cores back.
  template <class F>
  static void OnCores(bool oneCore, const F& load) {
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof(cores), &cores), 0);
    if (oneCore) {
      cpu_set_t one;
      CPU_ZERO(&one);
      int first = 0;
      while (!CPU_ISSET(first, &cores)) ++first;
      CPU_SET(first, &one);
      ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    }
    load();
    ASSERT_EQ(sched_setaffinity(0, sizeof(cores), &cores), 0);
  }
  // The whole of a play of sound `i` and a little after it, as the device takes it: 1,024 frames at
  // a time at its rate.
  std::vector<float> HearPlay(size_t i, size_t frames) {
    DS_Play(&g_SoundList[i], 0);
    std::vector<float> heard;
    std::vector<float> piece(2 * 1024);
    while (heard.size() < 2 * frames) {
      m_output.RenderFloat(piece, 2, OUTPUT_RATE);
      heard.insert(heard.end(), piece.begin(), piece.end());
    }
    heard.resize(2 * frames);
    return heard;
  }
  std::vector<std::string> m_pcm;
};

// Once the sounds are loaded nothing converts them any more: no thread is left working on them, and
// a play made at once and one made later sound the same, from the first frame to the last.
TEST_F(SoundLoadConversion, NothingConvertsASoundAfterItIsLoadedOrWhileItPlays) {
  const size_t threads = ThreadCount();
  LoadAll();
  EXPECT_EQ(ThreadCount(), threads) << "a thread was left running by the load of the sounds";
  for (size_t i = 0; i < std::size(SOURCES); ++i) {
    SCOPED_TRACE(SOURCES[i].name);
    const size_t frames = OUTPUT_RATE / 2 + 1024;
    const std::vector<float> first = HearPlay(i, frames);
    const std::vector<float> again = HearPlay(i, frames);
    size_t differ = 0;
    while (differ < first.size() && first[differ] == again[differ]) ++differ;
    EXPECT_EQ(differ, first.size()) << "the first play differs from a later one from output frame " << differ / 2;
  }
}

class SoundLoadConversionOnCores : public SoundLoadConversion, public testing::WithParamInterface<bool> {};

// A play made right after the load sounds the sound as the converter makes it whole, every frame,
// and then ends, whether the load converted on one core or on several.
TEST_P(SoundLoadConversionOnCores, APlayRightAfterTheLoadIsTheWholeConvertedSound) {
  LoadAll(GetParam());
  for (size_t i = 0; i < std::size(SOURCES); ++i) {
    SCOPED_TRACE(SOURCES[i].name);
    const std::vector<float> expected = Converted(SOURCES[i], m_pcm[i]);
    ASSERT_FALSE(expected.empty());
    const std::vector<float> heard = HearPlay(i, expected.size() / 2 + 512);
    size_t differ = 0;
    while (differ < expected.size() && heard[differ] == expected[differ]) ++differ;
    EXPECT_EQ(differ, expected.size()) << "the play leaves the converted sound at output frame " << differ / 2 << " of "
                                       << expected.size() / 2 << ": " << heard[differ] << " for " << expected[differ];
    for (size_t f = expected.size(); f < heard.size(); ++f) ASSERT_EQ(heard[f], 0.0f) << "after its end, " << f / 2;
  }
}

INSTANTIATE_TEST_SUITE_P(Load, SoundLoadConversionOnCores, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "OnOneCore" : "OnAll"; });

// A 22050 Hz sound of `frames` frames of one level whose file says it holds 1,000 bytes more, so
// that its buffer's making writes a line.
std::string CutConstantWav(int level, size_t frames) {
  WavSpec spec;
  spec.samples.assign(frames, static_cast<char>(level));
  spec.declaredDataBytes = static_cast<uint32_t>(frames + 1000);
  return t4::test::MakeWav(spec);
}

// However the conversions end, each entry holds its own file's sound, the buffers are made in the
// list's order and each sound's lines come in that order: a long sound first, whose conversion ends
// well after those of the short ones behind it.
TEST_F(SoundLoadConversion, BuffersAndLinesComeInTheListsOrderWhicheverConversionEndsFirst) {
  StartSound();
  constexpr size_t COUNT = 8;
  g_SoundList.assign(COUNT, DSSOUNDDATA{});
  g_SoundInfoList.assign(COUNT, DSSOUNDINFO{});
  std::string lines;
  for (size_t i = 0; i < COUNT; ++i) {
    const std::string name = "s" + std::to_string(i) + ".wav";
    const std::string file = Wave(name, CutConstantWav(136 + 8 * static_cast<int>(i), i == 0 ? 2'000'000 : 400));
    std::snprintf(g_SoundInfoList[i].szFile, MAX_PATH, "%s", file.c_str());
    g_SoundInfoList[i].nBufferCount = 1;
    lines += "Wav " + file + " Init ファイルが途中で切れている\n";
  }
  DS_LoadSounds(g_SoundList, g_SoundInfoList, 0);
  EXPECT_EQ(ReportLog(), lines);
  for (size_t i = 0; i < COUNT; ++i) {
    ASSERT_EQ(g_SoundList[i].Buffers.size(), 1u) << i;
    if (i > 0) {
      EXPECT_GT(g_SoundList[i].Buffers[0], g_SoundList[i - 1].Buffers[0]) << "made out of the list's order: " << i;
    }
  }
  // Each at its own level, a little way in (8-bit levels step by 8 / 128 of full scale); the short
  // ones first, each over before the next plays.
  for (size_t i = COUNT; i-- > 0;) {
    SCOPED_TRACE(i);
    const std::vector<float> heard = HearPlay(i, 1024);
    EXPECT_NEAR(heard[2 * 256], 8.0f * (1 + static_cast<float>(i)) / 128.0f, 0.002f);
  }
}

// The load's stop: true from the STOP_AT-th time a thread that converts asks it on, and to the
// loading thread from then on. Counts the asks of the converting threads answered true. Each
// converting thread's first ask waits a moment, so that the loader has read ahead meanwhile and the
// sounds it read wait for a thread when the stop comes.
struct LoadStop {
  static constexpr int STOP_AT = 3;
  static inline std::thread::id loader;
  static inline std::atomic<int> asked{0};
  static inline std::atomic<int> askedAfter{0};
  static bool Stop() {
    if (std::this_thread::get_id() == loader) return asked.load() >= STOP_AT;
    thread_local bool waited = false;
    if (!std::exchange(waited, true)) usleep(50'000);
    if (++asked < STOP_AT) return false;
    ++askedAfter;
    return true;
  }
};

// A close stops each sound's conversion at its next piece, and no conversion of what was read
// ahead begins after it: each converting thread asks once more at most, and is told to stop.
TEST_F(SoundLoadConversion, AStoppedLoadConvertsNoFurtherPieceOrSound) {
  // Told of four cores, the load starts its four converting threads on a machine of one core too.
  constexpr int threads = 4;
  const t4::test::ToldCores told(threads);
  constexpr size_t COUNT = 12;
  DefineLongSounds(COUNT);
  LoadStop::loader = std::this_thread::get_id();
  LoadStop::asked = 0;
  LoadStop::askedAfter = 0;
  DS_LoadSounds(g_SoundList, g_SoundInfoList, 0, &LoadStop::Stop);
  ASSERT_GE(LoadStop::asked.load(), LoadStop::STOP_AT) << "the conversions never asked whether to stop";
  EXPECT_LE(LoadStop::askedAfter.load(), threads) << "conversions went on, or began, after the load was told to stop";
  EXPECT_TRUE(g_SoundList[COUNT - 1].Buffers.empty()) << "the load did not stop";
  EXPECT_EQ(ReportLog(), "");
}

// On one core the loading thread converts each sound itself: a close stops that conversion at its
// next piece as well, and the load ends there, making no buffer of it or of the sound read ahead.
TEST_F(SoundLoadConversion, OnOneCoreAStoppedLoadConvertsNoFurtherPiece) {
  constexpr size_t COUNT = 2;
  DefineLongSounds(COUNT);
  // True from the STOP_AT-th ask on: within the first sound's conversion (the reads before it ask a
  // few times).
  static constexpr int STOP_AT = 20;
  static std::atomic<int> asked;
  asked = 0;
  OnCores(true, [] { DS_LoadSounds(g_SoundList, g_SoundInfoList, 0, [] { return ++asked >= STOP_AT; }); });
  EXPECT_EQ(asked.load(), STOP_AT) << "the conversion never asked whether to stop, or the load went on asking";
  for (size_t i = 0; i < COUNT; ++i) EXPECT_TRUE(g_SoundList[i].Buffers.empty()) << i;
  EXPECT_EQ(ReportLog(), "");
}

// Without the memory to convert a sound whole as it loads, the sound is loaded all the same, to be
// converted as it plays, and the log says so; the game goes on. (In a process of its own whose
// address space is bounded; the sanitizers' runtimes do not run under such a bound.)
TEST_F(SoundLoadConversion, ASoundWithoutTheMemoryToConvertItIsConvertedAsItPlays) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtimes need more address space than the bound leaves";
#else
  StartSound();
  // Some 230 MiB once converted (8-bit at 8 kHz grows 11 times as 16 bits at 44.1 kHz), within
  // both bounds.
  WavSpec spec;
  spec.rate = 8000;
  spec.samples.assign(21'900'000, static_cast<char>(128 + 64));
  const std::string file = Wave("long.wav", t4::test::MakeWav(spec));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long vmKib = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmSize:", 0) == 0) vmKib = std::stol(line.substr(7));
    }
    const rlimit bound{static_cast<rlim_t>(vmKib + 120 * 1024) * 1024, static_cast<rlim_t>(vmKib + 120 * 1024) * 1024};
    if (vmKib == 0 || setrlimit(RLIMIT_AS, &bound) != 0) _exit(3);
    // Once in each of the game's languages: the line is the program's own.
    for (const bool english : {false, true}) {
      t4::platform::SetLineLanguage(english ? +[] { return true; } : nullptr);
      DSSOUNDDATA sound;
      if (!DS_CreateSound(&sound, file.c_str(), 1, 0)) _exit(4);
      DS_Play(&sound, 0);
      std::vector<float> heard(2 * 4096);
      m_output.RenderFloat(heard, 2, OUTPUT_RATE);
      // Heard at its level once the converter's lead-in is out.
      if (std::abs(heard.back() - 0.5f) >= 0.002f) _exit(5);
      DS_ReleaseSound(&sound);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the load without memory ended the process";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no bound, 4: not loaded, 5: not heard";
  EXPECT_EQ(ReportLog(), file + ": 出力のレートに変換するメモリが足りないため、再生しながら変換します\n" + file +
                             ": not the memory to convert it to the device's rate: it is converted as it plays\n");
#endif
}

}  // namespace
