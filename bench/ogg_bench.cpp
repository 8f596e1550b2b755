// Hostile songs against the Ogg voice: how long a load takes, and the longest single Mix call
// while the song plays, against the time of one output buffer (1024 frames at 44100 Hz, 23.2 ms);
// and the whole mix of eight 96 kHz effects over a 192 kHz song, every source resampled; and 64
// effects at once at 22.05 kHz and at 96 kHz, with the time and memory their conversion takes.
// The mixer's lock and the song's are held for the whole of a Mix call: a call longer than a
// buffer stalls the sound and every thread that plays a sound meanwhile. Each case's longest
// call, in the thread's processor time, is checked against the buffer's time ("goal |" lines;
// exit 1 when one is over).
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "many_effects.h"
#include "platform/audio/mixer.h"
#include "platform/audio/wave_format.h"
#include "platform/ogg/ogg_voice.h"
#include "platform/ogg/vorbis_books.h"
#include "support/ogg_writer.h"
#include "support/synthetic_vorbis.h"

namespace {

namespace t4p = t4::platform;

constexpr uint32_t BUFFER_FRAMES = 1024;

double BufferMs() { return 1000.0 * BUFFER_FRAMES / t4p::OUTPUT_RATE; }

// Wall time, or with `cpu` the processor time of the calling thread (what a call costs on a busy
// machine too).
double NowMs(bool cpu = false) {
  timespec now{};
  clock_gettime(cpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

size_t PageLength(const std::string& song, size_t at) {
  const auto* header = reinterpret_cast<const uint8_t*>(song.data()) + at;
  size_t body = 0;
  for (int i = 0; i < header[26]; ++i) body += header[27 + i];
  return 27 + header[26] + body;
}

// A ten-second song, with `junk` between its headers and its audio; or a song made to keep the
// decoder at work inside one call.
enum class Junk {
  None,
  FalsePageHeaders,
  FalsePages,
  OtherStreamPages,
  HeavyLinks,           // a chain of short links, each with the costliest setup a load lets through
  HeavyLoop,            // one of those links looped for ever
  RefusedPackets,       // four million packets the decoder refuses one by one
  ShortLinks,           // ten thousand links of 128 frames
  LastPages,            // 100,000 pages of one packet of eight channels, each marked as the last
  CostlyPackets,        // the costliest audio a load lets through
  HeavyLoopOfComments,  // the heavy loop, with as many empty comments as a load lets through
  HeavySetups,          // heavy links without the padding of their comments: several to a call's bytes
};
constexpr int JUNK_CASES = 12;
const char* const JUNK_NAMES[JUNK_CASES] = {"whole song",
                                            "false page headers",
                                            "false pages",
                                            "other stream",
                                            "heavy links",
                                            "heavy loop",
                                            "refused packets",
                                            "short links",
                                            "pages after the last",
                                            "costly packets",
                                            "heavy loop of comments",
                                            "heavy setups"};

// A code book of `entries` entries whose code lengths fill the code tree exactly.
t4::test::VorbisBook WholeBook(uint32_t dimensions, uint32_t entries, uint32_t lookup) {
  uint32_t bits = 0;
  while ((1u << bits) < entries) ++bits;
  const uint32_t shorter = (1u << bits) - entries;  // entries one bit shorter
  std::vector<uint32_t> lengths(entries, bits);
  std::fill(lengths.begin(), lengths.begin() + shorter, bits - 1);
  return {dimensions, lengths, lookup};
}

// What a load lets through at most: 32,768 book entries, 262,140 lookup values, 4,096 residue
// class combinations and a megabyte of headers, with two packets of audio of eight channels at
// 192 kHz in blocks of 8,192.
t4::test::VorbisSong HeavyLink(int serial) {
  t4::test::VorbisSong song;
  song.books = {WholeBook(52428, 5, 2), WholeBook(2, 4096, 0), WholeBook(1, 16384, 0), WholeBook(1, 12281, 0)};
  song.classifications = 64;
  song.classBook = 2;
  song.vendorBytes = 960u << 10;
  song.audioPackets = 2;
  song.channels = 8;
  song.rate = 192000;
  song.blockBits = 13;
  song.serial = serial;
  return song;
}

std::vector<uint8_t> Concatenated(int count, const std::function<std::vector<uint8_t>(int)>& link) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> one = link(i + 1);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

std::vector<uint8_t> HostileSong(Junk junk) {
  switch (junk) {
    case Junk::HeavyLinks: return Concatenated(16, [](int i) { return t4::test::MakeVorbisSong(HeavyLink(i)); });
    case Junk::HeavySetups:
      return Concatenated(64, [](int i) {
        t4::test::VorbisSong song = HeavyLink(i);
        song.vendorBytes = 0;
        return t4::test::MakeVorbisSong(song);
      });
    case Junk::HeavyLoop: return t4::test::MakeVorbisSong(HeavyLink(1));
    case Junk::HeavyLoopOfComments: {
      // The decoder makes a block of memory for every comment at every pass.
      t4::test::VorbisSong song = HeavyLink(1);
      song.emptyComments = t4p::VORBIS_COMMENTS_MAX;
      song.vendorBytes -= 4 * song.emptyComments;
      return t4::test::MakeVorbisSong(song);
    }
    case Junk::RefusedPackets: return t4::test::MakeVorbisSong({.refusedPackets = 4 << 20});
    case Junk::LastPages:
      return t4::test::MakeVorbisSong({.channels = 8, .audioPackets = 100000, .blockBits = 13, .everyPageLast = true});
    case Junk::CostlyPackets:
      // Eight channels at 192 kHz in blocks of 8,192, each channel with a floor of type 0 of order
      // 255 over 256 points.
      return t4::test::MakeVorbisSong({.books = {{1, {1, 1}, 1}},
                                       .floorType = 0,
                                       .floorOrder = 255,
                                       .floorPoints = 256,
                                       .floorUsed = true,
                                       .channels = 8,
                                       .rate = 192000,
                                       .audioPackets = 200,
                                       .blockBits = 13});
    case Junk::ShortLinks:
      return Concatenated(10000, [](int i) { return t4::test::MakeVorbisSong({.audioPackets = 2, .serial = i}); });
    default: break;
  }
  size_t headerBytes = 0;
  const std::string song = t4::test::MakeOggSine(44100, 2, 10 * 44100, 440.0, 0.5, &headerBytes);
  const std::string audio = song.substr(headerBytes);
  std::string between;
  if (junk == Junk::FalsePageHeaders) {
    // Page headers back to back, each claiming the longest page there can be: 16 MB of them.
    const std::string header = audio.substr(0, 26) + std::string(256, '\xFF');
    while (between.size() < (16u << 20)) between += header;
  } else if (junk == Junk::FalsePages) {
    // Copies of a page of audio with one byte changed: 16 MB of them.
    std::string page = audio.substr(0, PageLength(audio, 0));
    page[page.size() - 10] = static_cast<char>(page[page.size() - 10] ^ 0x20);
    while (between.size() < (16u << 20)) between += page;
  } else if (junk == Junk::OtherStreamPages) {
    // Whole pages of another stream, 16 MB of them: a song multiplexed with something else.
    std::string page = audio.substr(0, PageLength(audio, 0));
    page[14] = static_cast<char>(page[14] ^ 0x40);
    auto* header = reinterpret_cast<unsigned char*>(page.data());
    ogg_page checked{header, 27 + header[26], header + 27 + header[26],
                     static_cast<long>(page.size()) - 27 - header[26]};
    ogg_page_checksum_set(&checked);
    while (between.size() < (16u << 20)) between += page;
  }
  const std::string bytes = song.substr(0, headerBytes) + between + audio;
  return {bytes.begin(), bytes.end()};
}

// The longest Mix call of each case, in processor time, for the goal table.
std::map<int, double>& LongestMixes() {
  static std::map<int, double> longest;
  return longest;
}

void BM_OggLoad(benchmark::State& state) {
  const std::vector<uint8_t> song = HostileSong(static_cast<Junk>(state.range(0)));
  for (auto _ : state) {
    t4p::OggVoice voice;
    benchmark::DoNotOptimize(voice.LoadBytes(song));
  }
  state.counters["file_mb"] = static_cast<double>(song.size()) / (1 << 20);
  state.SetLabel(JUNK_NAMES[state.range(0)]);
}

// Plays the whole song once (for 300 buffers at most), a buffer at a time; reports the
// longest call and the buffer's time.
void BM_OggLongestMix(benchmark::State& state) {
  const auto junk = static_cast<Junk>(state.range(0));
  const std::vector<uint8_t> song = HostileSong(junk);
  t4p::OggVoice voice;
  if (voice.LoadBytes(song) != t4p::OggLoad::Ok) {
    state.SkipWithError("the song did not load");
    return;
  }
  if (junk == Junk::HeavyLoop || junk == Junk::HeavyLoopOfComments) voice.SetLoopCount(t4p::OGG_LOOP_FOREVER);
  std::vector<float> out(2 * BUFFER_FRAMES);
  double longest = 0.0;
  double longestCpu = 0.0;
  int buffers = 0;
  for (auto _ : state) {
    voice.Play();
    buffers = 0;
    while (voice.IsPlaying() && buffers < 300) {
      std::fill(out.begin(), out.end(), 0.0f);
      const double start = NowMs();
      const double startCpu = NowMs(true);
      voice.Mix(out, 2, t4p::OUTPUT_RATE);
      longestCpu = std::max(longestCpu, NowMs(true) - startCpu);
      longest = std::max(longest, NowMs() - start);
      ++buffers;
    }
  }
  state.counters["longest_mix_ms"] = longest;
  state.counters["longest_mix_cpu_ms"] = longestCpu;
  state.counters["buffer_ms"] = BufferMs();
  state.counters["buffers_played"] = buffers;
  state.SetLabel(JUNK_NAMES[state.range(0)]);
  LongestMixes()[static_cast<int>(state.range(0))] = longestCpu;
}

// Renders the mixer a buffer at a time as the device takes it (16-bit stereo at 44.1 kHz), 300
// buffers an iteration: the longest render and the average one, in the thread's processor time.
// Gives the longest.
double RenderAsTheDevice(benchmark::State& state, t4p::Mixer& mixer) {
  const t4p::WAVEFORMATEX format = t4p::OutputFormat();
  std::vector<uint8_t> out(BUFFER_FRAMES * format.nBlockAlign);
  double longest = 0.0;
  double total = 0.0;
  int buffers = 0;
  for (auto _ : state) {
    for (int i = 0; i < 300; ++i) {
      const double start = NowMs(true);
      mixer.Render(out, format);
      const double took = NowMs(true) - start;
      longest = std::max(longest, took);
      total += took;
      ++buffers;
    }
  }
  state.counters["longest_mix_cpu_ms"] = longest;
  state.counters["mean_mix_cpu_ms"] = total / buffers;
  state.counters["buffer_ms"] = BufferMs();
  return longest;
}

// The goal table's key of the mix of effects over a song.
constexpr int EFFECTS_OVER_SONG = JUNK_CASES;

// Eight 96 kHz stereo effects looping at once over a looping 192 kHz stereo song, rendered a
// buffer at a time as the device takes it (16-bit stereo at 44.1 kHz): the longest render and the
// average one.
void BM_EffectsOverSong(benchmark::State& state) {
  constexpr uint32_t EFFECT_RATE = 96000;
  std::vector<uint8_t> pcm;
  for (uint32_t f = 0; f < 2 * EFFECT_RATE; ++f) {
    const auto v = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 1000.0 * f / EFFECT_RATE));
    for (int c = 0; c < 2; ++c) {
      pcm.push_back(static_cast<uint8_t>(v & 0xFF));
      pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
  }
  t4p::Mixer mixer;
  for (int i = 0; i < 8; ++i) {
    const t4p::SoundBufferId id = mixer.CreateBuffer(t4p::MakePcmFormat(EFFECT_RATE, 16, 2), pcm);
    mixer.Play(id, true);
  }
  const std::string song = t4::test::MakeOggSine(192000, 2, 10 * 192000, 440.0, 0.5);
  auto voice = std::make_shared<t4p::OggVoice>();
  if (voice->LoadBytes(std::vector<uint8_t>(song.begin(), song.end())) != t4p::OggLoad::Ok) {
    state.SkipWithError("the song did not load");
    return;
  }
  voice->SetLoopCount(t4p::OGG_LOOP_FOREVER);
  voice->Play();
  mixer.AddStream(voice);
  const double longest = RenderAsTheDevice(state, mixer);
  state.SetLabel("eight 96 kHz effects over a 192 kHz song");
  LongestMixes()[EFFECTS_OVER_SONG] = longest;
}

// The goal table's keys of the mixes of many effects, from the effects' rates.
constexpr int MANY_EFFECTS = JUNK_CASES + 1;
constexpr uint32_t MANY_EFFECTS_RATES[] = {22050, 96000};

// 64 looping 16-bit mono effects of 8 s each (a stage whose characters each play a sound of their
// own), each a buffer of its own, rendered as the device takes them: the longest render and the
// average one; the time CreateBuffer took for all of them and the memory their samples hold.
void BM_ManyEffects(benchmark::State& state) {
  constexpr int EFFECTS = t4::bench::MANY_EFFECTS_COUNT;
  const uint32_t rate = MANY_EFFECTS_RATES[state.range(0)];
  t4p::Mixer mixer;
  double loadMs = 0.0;
  std::vector<t4p::SoundBufferId> ids;
  for (int i = 0; i < EFFECTS; ++i) {
    const std::vector<uint8_t> pcm = t4::bench::ManyEffectsPcm(i, rate);
    const double start = NowMs(true);
    ids.push_back(mixer.CreateBuffer(t4p::MakePcmFormat(rate, 16, 1), pcm));
    loadMs += NowMs(true) - start;
    if (ids.back() == 0) {
      state.SkipWithError("an effect was not made");
      return;
    }
  }
  for (const t4p::SoundBufferId id : ids) mixer.Play(id, true);
  const double longest = RenderAsTheDevice(state, mixer);
  state.counters["load_all_cpu_ms"] = loadMs;
  // The file's own samples and the converted ones (16 bits at 44.1 kHz), of all 64.
  const double fileMib = EFFECTS * 8.0 * rate * 2 / (1 << 20);
  const double convertedMib = rate == t4p::OUTPUT_RATE ? 0.0 : EFFECTS * 8.0 * t4p::OUTPUT_RATE * 2 / (1 << 20);
  state.counters["samples_mib"] = fileMib + convertedMib;
  state.SetLabel(rate == 22050 ? "64 effects at 22.05 kHz" : "64 effects at 96 kHz");
  LongestMixes()[MANY_EFFECTS + static_cast<int>(state.range(0))] = longest;
}

BENCHMARK(BM_OggLoad)->DenseRange(0, JUNK_CASES - 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OggLongestMix)->DenseRange(0, JUNK_CASES - 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EffectsOverSong)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ManyEffects)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // One line of the goal table that scripts/bench.sh gathers for each case measured.
  bool met = true;
  for (const auto& [junk, longest] : LongestMixes()) {
    std::string figure = std::string("ogg longest Mix call, ") + JUNK_NAMES[junk < JUNK_CASES ? junk : 0];
    if (junk == EFFECTS_OVER_SONG) figure = "mix of 8 96 kHz effects over a 192 kHz song";
    if (junk == MANY_EFFECTS) figure = "mix of 64 effects at 22.05 kHz";
    if (junk == MANY_EFFECTS + 1) figure = "mix of 64 effects at 96 kHz";
    const bool ok = longest <= BufferMs();
    std::printf("goal | %-44s | %10.1f %-9s | <= %8.1f | %s\n", figure.c_str(), longest, "ms", BufferMs(),
                ok ? "met" : "over goal");
    met = met && ok;
  }
  return met ? 0 : 1;
}
