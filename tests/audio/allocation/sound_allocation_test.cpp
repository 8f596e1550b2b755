// A failed allocation while sounds load, ours or the converter library's, on the threads that
// convert them or on the loading thread, leaves the game running: each sound is converted as it
// plays, or left out, and the log says which. And the audio thread, mixing effects or making MIDI
// music, asks for no memory of ours.
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_fixture.h"
#include "platform/audio/audio_output.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/midi/fluid_midi_synth.h"
#include "platform/midi/midi_stream.h"
#include "support/failing_allocation.h"
#include "support/line_language.h"
#include "support/owned_child.h"
#include "support/scoped_env.h"
#include "support/told_cores.h"

namespace {

using t4::platform::OUTPUT_RATE;
using t4::test::WavSpec;

using Source = t4::test::SoundSource;

// A few short sounds of the rates and widths effects come in, each converted by the load's threads.
const Source SOURCES[] = {{"a.wav", 11025, 8, 1},  {"b.wav", 22050, 16, 1}, {"c.wav", 48000, 16, 1},
                          {"d.wav", 96000, 16, 2}, {"e.wav", 8000, 16, 1},  {"f.wav", 32000, 16, 2}};

// The line of a load that could not go on at all.
constexpr const char* WHOLE_LOAD_LEFT_OUT = "サウンドの読み込みに失敗しました！（メモリ不足）";

// What a child process's exit status says.
enum Ended { LOADED = 0, NOT_HEARD = 5, NO_BOUND = 3, TOO_MANY_LEFT_OUT = 6 };

// The name of the calling thread, as FailAllocations takes it.
std::string ThisThreadName() {
  char name[16] = {};
  return prctl(PR_GET_NAME, name, 0, 0, 0) == 0 ? name : "";
}

class SoundAllocation : public t4::test::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    StartSound();
    g_SoundInfoList.assign(std::size(SOURCES), DSSOUNDINFO{});
    for (size_t i = 0; i < std::size(SOURCES); ++i) {
      const Source& s = SOURCES[i];
      WavSpec spec;
      spec.rate = s.rate;
      spec.bits = s.bits;
      spec.channels = s.channels;
      // A fifth of a second at a steady level, a quarter of full scale.
      std::vector<int> values(s.rate / 5 * s.channels, s.bits == 8 ? 128 + 32 : 8192);
      spec.samples = s.bits == 8 ? t4::test::Pcm8(values) : t4::test::Pcm16(values);
      std::snprintf(g_SoundInfoList[i].szFile, MAX_PATH, "%s", Wave(s.name, t4::test::MakeWav(spec)).c_str());
      g_SoundInfoList[i].nBufferCount = 2;
    }
  }

  // 2 MiB of samples at the device's rate, more than any other allocation of its load.
  static constexpr size_t BIG_SAMPLE_BYTES = size_t{2} << 20;
  std::string BigWave() {
    WavSpec spec;
    spec.rate = OUTPUT_RATE;
    spec.bits = 16;
    spec.samples = t4::test::Pcm16(std::vector<int>(BIG_SAMPLE_BYTES / 2, 8192));
    return Wave("big.wav", t4::test::MakeWav(spec));
  }

  // Plays a sound made from SOURCES and releases it: whether it was heard at its level.
  bool HeardAtItsLevel(DSSOUNDDATA& made) {
    DS_Play(&made, 0);
    std::vector<float> heard(2 * 2048);
    m_output.RenderFloat(heard, 2, OUTPUT_RATE);
    DS_ReleaseSound(&made);
    return std::abs(heard.back() - 0.25f) <= 0.002f;
  }

  // Loads the list, then plays each sound that loaded: LOADED when each is heard at its level, or
  // was left out and (when `logged`) the log names it, and no more than `failures` were left out
  // (or none loaded: the load could not begin, and said so).
  // Allocations of every size fail by `plan` (FailAllocations' thread, count and failures) while the
  // list loads.
  struct Plan {
    const char* thread;
    uint64_t after;
    uint64_t failures = UINT64_MAX;
  };
  int LoadAndHear(const Plan& plan, bool logged = true) {
    g_SoundList.assign(g_SoundInfoList.size(), DSSOUNDDATA{});
    const size_t before = ReportLog().size();
    t4::test::FailAllocations(plan.thread, 1, plan.after, plan.failures);
    DS_LoadSounds(g_SoundList, g_SoundInfoList, 0);
    t4::test::StopFailingAllocations();
    const std::string log = ReportLog().substr(before);
    // A load that could not go on says so once for every sound it left out.
    const bool allSaid = log.find(WHOLE_LOAD_LEFT_OUT) != std::string::npos;
    uint64_t leftOut = 0;
    for (size_t i = 0; i < g_SoundList.size(); ++i) {
      if (g_SoundList[i].Buffers.empty()) {
        if (logged && !allSaid && log.find(g_SoundInfoList[i].szFile) == std::string::npos) return NOT_HEARD;
        ++leftOut;
        continue;
      }
      if (!HeardAtItsLevel(g_SoundList[i])) return NOT_HEARD;
    }
    const bool neverBegun = allSaid && leftOut == g_SoundList.size();
    return leftOut > plan.failures && !neverBegun ? TOO_MANY_LEFT_OUT : LOADED;
  }

  // Runs `body` in a child process and gives its exit status, or -signal when a signal ended it;
  // a child that has not ended within five minutes is ended.
  template <class Body>
  int InChild(Body body) {
    return t4::test::StatusInChild(body, 300);
  }

  // Every allocation on `thread` from the first to past the last a load makes there fails in turn,
  // with the `failures` after it; `logged` as LoadAndHear takes it.
  void SweepFailures(const char* thread, bool logged, uint64_t failures = UINT64_MAX) {
    // How many allocations the load makes on that thread (all of them, each counted).
    ASSERT_EQ(LoadAndHear({thread, UINT64_MAX}), LOADED);
    const uint64_t counted = t4::test::AllocationsCounted();
    ASSERT_GT(counted, 0u) << "the load allocated nothing on " << thread;
    // One process goes through them all, saying which it is at: a fault ends it there.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const int ended = InChild([&] {
      close(pipe[0]);
      for (uint64_t after = 0; after <= counted + 1; ++after) {
        if (write(pipe[1], &after, sizeof(after)) != sizeof(after)) return 1;
        const int heard = LoadAndHear({thread, after, failures}, logged);
        if (heard != LOADED) return heard;
      }
      return static_cast<int>(LOADED);
    });
    close(pipe[1]);
    uint64_t at = 0;
    for (uint64_t next = 0; read(pipe[0], &next, sizeof(next)) == sizeof(next);) at = next;
    close(pipe[0]);
    EXPECT_EQ(ended, LOADED) << "with the allocations on " << thread << " failing after " << at << " of " << counted
                             << " (negative: the signal that ended the process)";
    EXPECT_EQ(at, counted + 1) << "the sweep stopped short";
  }
};

// The converters' own allocations and ours alike, on the threads that convert the sounds: told of
// two cores, the load starts them on a machine of one core too.
TEST_F(SoundAllocation, AnAllocationFailingOnTheLoadThreadsLeavesTheGameRunning) {
  const t4::test::ToldCores twoCores(2);
  SweepFailures("t4 sound load", true);
}

// On the thread that reads the files and makes the buffers, which also writes the log: a sound
// left out there may go unsaid, the log's line failing too.
TEST_F(SoundAllocation, AnAllocationFailingOnTheLoadingThreadLeavesTheGameRunning) {
  SweepFailures(ThisThreadName().c_str(), false);
}

// A single allocation failing on the loading thread, wherever it falls, leaves out the one sound it
// was made for at most, named in the log: every sound after it still loads.
TEST_F(SoundAllocation, OneFailedAllocationOnTheLoadingThreadLeavesOutOneSoundAtMost) {
  // Each file three times: more sounds than the loader reads ahead, so that it makes room for
  // later ones while it makes the buffers of earlier ones.
  const std::vector<DSSOUNDINFO> once(g_SoundInfoList.begin(), g_SoundInfoList.end());
  for (int i = 0; i < 2; ++i) g_SoundInfoList.insert(g_SoundInfoList.end(), once.begin(), once.end());
  SweepFailures(ThisThreadName().c_str(), true, 1);
}

// A sound whose samples there is not the memory to hold is left out with the line that says so, in
// the game's language, not with the line of a file that could not be read; the sounds after it in
// the list load.
TEST_F(SoundAllocation, ASoundWithoutTheMemoryForItsSamplesIsLeftOutWithTheMemoryLine) {
  // The other sounds are converted on the load's own threads, as on any machine of more than one
  // core: on the loading thread, whose large allocations fail here, their converters would fail too.
  const t4::test::ToldCores twoCores(2);
  const std::string big = BigWave();
  // Second in the list, so that sounds come after it.
  std::vector<DSSOUNDINFO> infos(g_SoundInfoList.begin(), g_SoundInfoList.end());
  DSSOUNDINFO bigInfo{};
  std::snprintf(bigInfo.szFile, MAX_PATH, "%s", big.c_str());
  bigInfo.nBufferCount = 2;
  infos.insert(infos.begin() + 1, bigInfo);
  g_SoundInfoList.assign(infos.begin(), infos.end());
  const struct {
    bool english;
    bool alone;  // made by DS_CreateSound, or loaded with the list
    const char* line;
  } CASES[] = {
      {false, true, " の読み込みに失敗しました！（メモリ不足）\n"},
      {false, false, " の読み込みに失敗しました！（メモリ不足）\n"},
      {true, true, ": not the memory to load it: it is left out\n"},
      {true, false, ": not the memory to load it: it is left out\n"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(testing::Message() << (c.english ? "English" : "Japanese") << (c.alone ? ", alone" : ", listed"));
    t4::test::ScopedLineLanguage language(c.english);
    g_SoundList.assign(infos.size(), DSSOUNDDATA{});
    const size_t before = ReportLog().size();
    // Only the samples' allocation fails.
    t4::test::FailAllocations(ThisThreadName().c_str(), BIG_SAMPLE_BYTES, 0);
    DSSOUNDDATA alone;
    if (c.alone) {
      EXPECT_FALSE(DS_CreateSound(&alone, big.c_str(), 2, 0));
    } else {
      DS_LoadSounds(g_SoundList, g_SoundInfoList, 0);
    }
    t4::test::StopFailingAllocations();
    EXPECT_GT(t4::test::AllocationsFailed(), 0u);
    EXPECT_EQ(ReportLog().substr(before), big + c.line);
    EXPECT_TRUE(alone.Buffers.empty());
    EXPECT_TRUE(g_SoundList[1].Buffers.empty());
    if (c.alone) continue;
    for (size_t i = 0; i < infos.size(); ++i) {
      if (i == 1) continue;
      SCOPED_TRACE(infos[i].szFile);
      ASSERT_FALSE(g_SoundList[i].Buffers.empty());
      EXPECT_TRUE(HeardAtItsLevel(g_SoundList[i]));
    }
  }
}

// The stream the C library makes to open a sound's file is memory too: a sound whose open finds
// none is left out with the memory line, not with the line of a file that cannot be opened.
TEST_F(SoundAllocation, ASoundWhoseOpenFindsNoMemoryIsLeftOutWithTheMemoryLine) {
  const char* file = g_SoundInfoList[1].szFile;
  DSSOUNDDATA sound;
  // Loaded once with memory: of what a load allocates after that, only the stream is this large
  // before the file is read.
  ASSERT_TRUE(DS_CreateSound(&sound, file, 1, 0));
  constexpr size_t STREAM_BYTES = 400;
  const size_t before = ReportLog().size();
  t4::test::FailAllocations(ThisThreadName().c_str(), STREAM_BYTES, 0, 1);
  EXPECT_FALSE(DS_CreateSound(&sound, file, 1, 0));
  t4::test::StopFailingAllocations();
  EXPECT_EQ(t4::test::AllocationsFailed(), 1u);
  EXPECT_EQ(ReportLog().substr(before), std::string(file) + " の読み込みに失敗しました！（メモリ不足）\n");
  EXPECT_TRUE(sound.Buffers.empty());
  ASSERT_TRUE(DS_CreateSound(&sound, file, 1, 0));
  EXPECT_TRUE(HeardAtItsLevel(sound));
  DS_ReleaseSound(&sound);
}

// A sound left out for want of memory, whichever of its allocations failed, holds none of it once
// it is left out: no buffer made before the failure keeps its samples for the rest of the game.
TEST_F(SoundAllocation, ASoundLeftOutForMemoryKeepsNoneOfIt) {
  const std::string big = BigWave();
  const std::string thread = ThisThreadName();
  // The heap's bytes in use, its own and those it maps apart.
  const auto inUse = [] {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
  };
  // How many allocations making the sound takes (two buffers: the second shares the first's samples).
  t4::test::FailAllocations(thread.c_str(), 1, UINT64_MAX);
  DSSOUNDDATA counting;
  ASSERT_TRUE(DS_CreateSound(&counting, big.c_str(), 2, 0));
  const uint64_t counted = t4::test::AllocationsCounted();
  t4::test::StopFailingAllocations();
  DS_ReleaseSound(&counting);
  for (uint64_t after = 0; after < counted; ++after) {
    const size_t before = inUse();
    t4::test::FailAllocations(thread.c_str(), 1, after, 1);
    DSSOUNDDATA sound;
    const bool made = DS_CreateSound(&sound, big.c_str(), 2, 0);
    t4::test::StopFailingAllocations();
    if (made) DS_ReleaseSound(&sound);
    EXPECT_LT(inUse(), before + BIG_SAMPLE_BYTES / 2)
        << "the allocation " << after << " of " << counted << " failing, the sound " << (made ? "made" : "left out");
  }
}

// With the heap all but used up, the sounds load, converted as they play or left out with a line
// in the log; by a sound made alone as by the list (on the loading thread: no thread can start).
TEST_F(SoundAllocation, SoundsLoadWithTheHeapAllButUsedUp) {
  for (const size_t left : {size_t{0}, size_t{16} << 10, size_t{64} << 10, size_t{128} << 10, size_t{256} << 10,
                            size_t{1} << 20, size_t{2} << 20, size_t{4} << 20, size_t{8} << 20}) {
    SCOPED_TRACE(testing::Message() << left / 1024 << " KiB left");
    for (const bool alone : {true, false}) {
      const int ended = InChild([&] {
        long vmKib = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
          if (line.rfind("VmSize:", 0) == 0) vmKib = std::stol(line.substr(7));
        }
        status.close();
        const auto bytes = (static_cast<rlim_t>(vmKib) << 10) + (rlim_t{64} << 20);
        const rlimit bound{bytes, bytes};
        if (vmKib == 0 || setrlimit(RLIMIT_AS, &bound) != 0) return static_cast<int>(NO_BOUND);
        g_SoundList.assign(std::size(SOURCES), DSSOUNDDATA{});
        // Everything the bound allows taken, in blocks chained through themselves, but `left`.
        void* spared = left > 0 ? std::malloc(left) : nullptr;
        if (left > 0 && !spared) return static_cast<int>(NO_BOUND);
        void* taken = nullptr;
        for (const size_t block : {size_t{1} << 20, size_t{64} << 10, size_t{4} << 10, size_t{256}, size_t{32}}) {
          while (void* p = std::malloc(block)) {
            *static_cast<void**>(p) = taken;
            taken = p;
          }
        }
        std::free(spared);
        DSSOUNDDATA sound;
        if (alone) {
          DS_CreateSound(&sound, g_SoundInfoList[3].szFile, 1, 0);
        } else {
          DS_LoadSounds(g_SoundList, g_SoundInfoList, 0);
        }
        while (taken) {
          void* next = *static_cast<void**>(taken);
          std::free(taken);
          taken = next;
        }
        // Each sound plays at its level, or the log says it was left out.
        const std::string log = ReportLog();
        for (size_t i = 0; i < std::size(SOURCES); ++i) {
          DSSOUNDDATA& made = alone ? sound : g_SoundList[i];
          if (alone && i != 3) continue;
          if (made.Buffers.empty()) {
            // With nothing left at all, not even the log's line can be made.
            if (left > 0 && log.find(g_SoundInfoList[i].szFile) == std::string::npos)
              return static_cast<int>(NOT_HEARD);
            continue;
          }
          if (!HeardAtItsLevel(made)) return static_cast<int>(NOT_HEARD);
        }
        return static_cast<int>(LOADED);
      });
      EXPECT_EQ(ended, LOADED) << (alone ? "made alone" : "in the list")
                               << " (negative: the signal that ended the process)";
    }
  }
}

// Renders `frames` frames of the mixer at `rate` on a thread whose every allocation fails, as the
// audio device's thread must never need one.
std::vector<float> RenderWithoutAllocating(t4::platform::Mixer& mixer, uint32_t rate, size_t frames) {
  constexpr const char* MIXING_THREAD = "t4 mix no alloc";
  std::vector<float> out(2 * frames);
  t4::test::FailAllocations(MIXING_THREAD, 1, 0);
  std::thread mixing([&] {
    pthread_setname_np(pthread_self(), MIXING_THREAD);
    for (size_t at = 0; at < frames; at += 1024)
      mixer.RenderFloat(std::span(out).subspan(2 * at, 2 * std::min<size_t>(1024, frames - at)), 2, rate);
  });
  mixing.join();
  const uint64_t failed = t4::test::AllocationsFailed();
  t4::test::StopFailingAllocations();
  EXPECT_EQ(failed, 0u) << "the mixing thread asked for memory";
  return out;
}

// The first render of the MIDI synthesiser, on the audio thread, at its own rate or another, asks for
// no more memory than any later one: what a render asks for is the synthesiser library's own (its
// parallel runtime makes a record for each piece it synthesises), none of ours.
TEST(SoundAllocationMixing, TheMidiSynthesisersFirstRenderAllocatesNoMoreThanALaterOne) {
  using t4::platform::FluidMidiSynth;
  constexpr const char* AUDIO_THREAD = "t4 midi render";
  const std::unique_ptr<FluidMidiSynth> other = FluidMidiSynth::Create(t4::platform::SOUNDFONT_SMALL);
  if (!other) GTEST_SKIP() << "no General MIDI soundfont installed";
  for (const uint32_t rate : {OUTPUT_RATE, uint32_t{48000}, uint32_t{22050}}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    const std::unique_ptr<FluidMidiSynth> synth = FluidMidiSynth::Create(t4::platform::SOUNDFONT_SMALL);
    ASSERT_NE(synth, nullptr);
    synth->ShortMessage(0xC0);                            // piano
    synth->ShortMessage(0x90 | (60 << 8) | (110 << 16));  // middle C, loud
    // The allocations on the rendering thread are counted; none fails.
    t4::test::FailAllocations(AUDIO_THREAD, 1, UINT64_MAX);
    uint64_t first = 0;
    uint64_t later = 0;
    float peak = 0.0f;
    std::thread rendering([&] {
      // The thread's own state in the library, made once, is made by another synthesiser's render
      // before the count starts.
      std::vector<float> piece(2 * 1024);
      other->Render(piece, 2, rate);
      pthread_setname_np(pthread_self(), AUDIO_THREAD);
      for (uint64_t* count : {&first, &later}) {
        std::fill(piece.begin(), piece.end(), 0.0f);
        const uint64_t before = t4::test::AllocationsCounted();
        synth->Render(piece, 2, rate);
        *count = t4::test::AllocationsCounted() - before;
        for (const float v : piece) peak = std::max(peak, std::abs(v));
      }
    });
    rendering.join();
    t4::test::StopFailingAllocations();
    EXPECT_LE(first, later) << "the first render asked for memory of its own";
    EXPECT_GT(peak, 0.01f) << "the note was not heard";
  }
}

// The audio thread allocates nothing, even where a voice's converter starts afresh there: its
// render's rate changed under it, and it takes a converter another voice used.
TEST(SoundAllocationMixing, AConverterStartingAfreshOnTheAudioThreadAllocatesNothing) {
  using namespace t4::platform;
  Mixer mixer;
  // A loop whose length at the output rate is not a whole number of frames: converted as it plays.
  const std::string pcm = t4::test::Pcm16(std::vector<int>(32000 / 10 + 1, 8192));
  const SoundBufferId id =
      mixer.CreateBuffer(MakePcmFormat(32000, 16, 1), std::vector<uint8_t>(pcm.begin(), pcm.end()));
  ASSERT_NE(id, 0);
  std::vector<float> out(2 * 1024);
  // A converter used and given back, then a play readied at the sound's own rate.
  mixer.RenderFloat(out, 2, OUTPUT_RATE);
  ASSERT_TRUE(mixer.Play(id, true));
  mixer.RenderFloat(out, 2, OUTPUT_RATE);
  ASSERT_TRUE(mixer.Stop(id));
  mixer.RenderFloat(out, 2, 32000);
  ASSERT_TRUE(mixer.Play(id, true));
  const std::vector<float> heard = RenderWithoutAllocating(mixer, OUTPUT_RATE, 4096);
  EXPECT_NEAR(heard.back(), 0.25f, 0.002f);
}

// A synthesiser that makes no sound and keeps nothing: what the stream around it does is judged.
class QuietSynth final : public t4::platform::MidiSynth {
 public:
  void ShortMessage(uint32_t) override {}
  void LongMessage(std::span<const uint8_t>) override {}
  void AllNotesOff() override {}
  void Reset() override {}
  void Render(std::span<float>, int, uint32_t) override {}
};

// Counts its mixes and keeps the name of the thread that mixed it.
class WatchingStream final : public t4::platform::MixerStream {
 public:
  void Mix(std::span<float>, int, uint32_t) override {
    if (m_calls.load() == 0) prctl(PR_GET_NAME, m_thread, 0, 0, 0);
    m_calls.fetch_add(1);
  }
  int Calls() const { return m_calls.load(); }
  std::string Thread() const { return m_calls.load() > 0 ? m_thread : ""; }

 private:
  std::atomic<int> m_calls{0};
  char m_thread[16] = {};
};

// The sound device's own thread, from its first buffer on, mixing effects on each of their ways to
// the device's rate and a MIDI stream that posts its position: no allocation of ours. SDL's dummy
// driver pulls the mix on a thread of its own, as a sound card's does. (The Ogg decoder library
// allocates as a song's first packets decode there, which the song's own tests look at.)
TEST(SoundAllocationMixing, TheSoundDevicesThreadAllocatesNothingFromItsFirstBuffer) {
  using namespace t4::platform;
  // What SDL names the thread of the first device a process has open.
  constexpr const char* DEVICE_THREAD = "SDLAudioP2";
  const t4::test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Mixer mixer;
  // At the device's rate, converted whole, and a loop converted as it plays.
  const std::string direct = t4::test::Pcm16(std::vector<int>(OUTPUT_RATE / 10, 4096));
  const std::string whole = t4::test::Pcm16(std::vector<int>(22050 / 10, 4096));
  const std::string streamed = t4::test::Pcm16(std::vector<int>(32000 / 10 + 1, 4096));
  for (const auto& [rate, pcm] :
       {std::pair{OUTPUT_RATE, &direct}, std::pair{22050u, &whole}, std::pair{32000u, &streamed}}) {
    const SoundBufferId id =
        mixer.CreateBuffer(MakePcmFormat(rate, 16, 1), std::vector<uint8_t>(pcm->begin(), pcm->end()));
    ASSERT_NE(id, 0);
    ASSERT_TRUE(mixer.Play(id, true));
  }
  // A note every tenth of a beat, its last record posting the stream's position to this thread.
  EnsureMessageQueue();
  auto midi = std::make_shared<MidiStream>(std::make_shared<QuietSynth>(), GetCurrentThreadId());
  std::vector<DWORD> records;
  for (int i = 0; i < 40; ++i) records.insert(records.end(), {DWORD{10}, 0, MEVT_F_SHORT | 0x403C90u});
  records.back() |= MEVT_F_CALLBACK;
  MIDIHDR header;
  header.lpData = reinterpret_cast<char*>(records.data());
  header.dwBufferLength = header.dwBytesRecorded = static_cast<DWORD>(records.size() * sizeof(DWORD));
  header.dwFlags = MHDR_PREPARED;
  ASSERT_EQ(midi->Out(&header), MMSYSERR_NOERROR);
  ASSERT_EQ(midi->Restart(), MMSYSERR_NOERROR);
  ASSERT_TRUE(mixer.AddStream(midi));
  auto watching = std::make_shared<WatchingStream>();
  ASSERT_TRUE(mixer.AddStream(watching));

  t4::test::FailAllocations(DEVICE_THREAD, 1, 0);
  SdlAudioOutput output;
  ASSERT_TRUE(output.Open(mixer));
  for (int waited = 0; waited < 60000 && (watching->Calls() < 40 || !(LoadHeaderFlags(&header) & MHDR_DONE)); ++waited)
    SleepReal(1);
  output.Close();
  const uint64_t failed = t4::test::AllocationsFailed();
  t4::test::StopFailingAllocations();
  MSG posted;
  while (PeekMessage(&posted, PM_REMOVE)) {
  }
  ASSERT_GE(watching->Calls(), 40) << "the device did not mix within a minute";
  EXPECT_TRUE(LoadHeaderFlags(&header) & MHDR_DONE) << "the MIDI stream did not play its buffer out";
  ASSERT_EQ(watching->Thread(), DEVICE_THREAD) << "the device's thread has another name: nothing was looked at";
  EXPECT_EQ(failed, 0u) << "the device's thread asked for memory";
}

}  // namespace
