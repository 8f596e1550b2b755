// Hostile songs against the Ogg voice: how long a load takes, and the longest single Mix call
// while the song plays, against the time of one output buffer (1024 frames at 44100 Hz, 23.2 ms).
// The mixer's lock and the song's are held for the whole of a Mix call: a call longer than a
// buffer stalls the sound and every thread that plays a sound meanwhile.
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ogg_writer.h"
#include "platform/audio/mixer.h"
#include "platform/ogg/ogg_voice.h"

namespace {

namespace t4p = t4::platform;

constexpr uint32_t BUFFER_FRAMES = 1024;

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

// A ten-second song, with `junk` between its headers and its audio.
enum class Junk { None, FalsePageHeaders, FalsePages, OtherStreamPages };

std::vector<uint8_t> HostileSong(Junk junk) {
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

void BM_OggLoad(benchmark::State& state) {
  const std::vector<uint8_t> song = HostileSong(static_cast<Junk>(state.range(0)));
  for (auto _ : state) {
    t4p::OggVoice voice;
    benchmark::DoNotOptimize(voice.LoadBytes(song));
  }
  state.counters["file_mb"] = static_cast<double>(song.size()) / (1 << 20);
}

// Plays the whole song once, a buffer at a time; reports the longest call and the buffer's time.
void BM_OggLongestMix(benchmark::State& state) {
  const std::vector<uint8_t> song = HostileSong(static_cast<Junk>(state.range(0)));
  t4p::OggVoice voice;
  if (voice.LoadBytes(song) != t4p::OggLoad::Ok) {
    state.SkipWithError("the song did not load");
    return;
  }
  std::vector<float> out(2 * BUFFER_FRAMES);
  double longest = 0.0;
  double longestCpu = 0.0;
  int buffers = 0;
  for (auto _ : state) {
    voice.Play();
    buffers = 0;
    while (voice.IsPlaying()) {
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
  state.counters["buffer_ms"] = 1000.0 * BUFFER_FRAMES / t4p::OUTPUT_RATE;
  state.counters["buffers_played"] = buffers;
}

// Argument: 0 a whole song, 1 false page headers, 2 false pages, 3 another stream's pages.
BENCHMARK(BM_OggLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OggLongestMix)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
