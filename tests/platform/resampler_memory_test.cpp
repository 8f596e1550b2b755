// The converter library takes its memory from what each converter is given ahead: that memory holds
// what a converter needs at every ratio the program uses, nothing the library keeps for the life of
// the process lies in it, and the library's references to the heap stay as the loader protected them.
#include <gtest/gtest.h>
#include <link.h>
#include <soxr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/converter_memory.h"
#include "platform/audio/mixer.h"
#include "platform/audio/resampler.h"
#include "platform/audio/wave_format.h"

namespace {

using namespace t4::platform;

// A sound of `frames` frames of a slow sine on every channel.
const SoundFrameReader SINE_READER = [](size_t first, size_t count, float* out) {
  for (size_t f = first; f < first + count; ++f) *out++ = static_cast<float>(0.5 * std::sin(0.01 * f));
};

// Every rate a sound may have (100 Hz to 200 kHz), denser where ratios are awkward.
const std::vector<uint32_t> SOURCE_RATES = {100,   101,   150,   997,   4000,  8000,  11025,  12345,  22050,
                                            32000, 44099, 44101, 48000, 88200, 96000, 176400, 191999, 200000};

// Converting a whole sound of any rate to the output's, mono or stereo, long or a few frames, takes
// no allocation beyond its converter's memory; nor does a stream at any ratio the mixer and the
// song player give their converters, in the pieces they give them, however long it runs.
TEST(ConverterMemory, EveryRatioFitsInTheMemoryGivenAhead) {
  const size_t before = ConverterMemoryUsed().beyond;
  for (const uint32_t rate : SOURCE_RATES) {
    for (const int channels : {1, 2}) {
      for (const size_t frames : {size_t{3}, size_t{50000}}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels, " << frames << " frames");
        ASSERT_TRUE(ConvertSound(SINE_READER, frames, channels, rate, OUTPUT_RATE).has_value());
        EXPECT_EQ(ConverterMemoryUsed().beyond, before);
      }
    }
  }
  std::vector<float> in(2 * 2048, 0.25f);
  std::vector<float> out(2 * 1024);
  for (const double ratio :
       {RESAMPLE_RATIO_MIN, 1.0 / 200.0, 0.2205, 0.9999, 1.0001, 4.41, 441.0, RESAMPLE_RATIO_MAX}) {
    for (const int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "stream at " << ratio << ", " << channels << " channels");
      Resampler resampler(channels);
      ASSERT_TRUE(resampler.Prepare(ratio));
      // The mixer's pieces (1024 in, 256 out) and the song player's (2048 in, 512 out), then the tail.
      for (int piece = 0; piece < 1000; ++piece) {
        const size_t inFrames = piece % 2 ? 1024 : 2048;
        resampler.Process(in.data(), inFrames, out.data(), piece % 2 ? 256 : 512, ratio, false);
      }
      while (resampler.Process(nullptr, 0, out.data(), 1024, ratio, true).made > 0) {
      }
      resampler.Reset();
      EXPECT_EQ(ConverterMemoryUsed().beyond, before);
    }
  }
}

// The pages of the library's references to the heap that the loader made read-only once it had
// relocated them are read-only again after those references are pointed at the converters' memory.
TEST(ConverterMemory, TheLibrarysReferencesStayReadOnly) {
  ASSERT_TRUE(ConvertSound(SINE_READER, 100, 1, 22050, OUTPUT_RATE).has_value());
  struct ReadOnly {
    uintptr_t from = 0;
    uintptr_t to = 0;
  } readOnly;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (!info->dlpi_name || std::string(info->dlpi_name).find("libsoxr.so") == std::string::npos) return 0;
        const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_GNU_RELRO) continue;
          auto& range = *static_cast<ReadOnly*>(data);
          range.from = (info->dlpi_addr + segment.p_vaddr) / page * page;
          range.to = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz) / page * page;
        }
        return 1;
      },
      &readOnly);
  if (readOnly.from == readOnly.to) GTEST_SKIP() << "the library has no read-only relocated pages";
  std::ifstream maps("/proc/self/maps");
  size_t seen = 0;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    uintptr_t from = 0;
    uintptr_t to = 0;
    char dash = 0;
    std::string permissions;
    fields >> std::hex >> from >> dash >> to >> permissions;
    if (to <= readOnly.from || from >= readOnly.to) continue;
    EXPECT_EQ(permissions.substr(0, 3), "r--") << line;
    seen += std::min(to, readOnly.to) - std::max(from, readOnly.from);
  }
  EXPECT_EQ(seen, readOnly.to - readOnly.from);
}

// The library's plain (not vector) code, which it takes where the vector code is not built or is
// turned off, keeps a table for its Fourier transforms for the life of the process, grown as longer
// ones come and freed as the process ends: a process that converted sounds of several rates with it
// ends cleanly.
TEST(ConverterMemory, TheLibrarysSharedTableOutlivesItsConverters) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    setenv("SOXR_USE_SIMD", "0", 1);
    for (const uint32_t rate : {22050u, 8000u, 96000u, 11025u}) {
      if (!ConvertSound(SINE_READER, 5000, 1, rate, OUTPUT_RATE)) _exit(3);
    }
    // Asked after the conversions, so that the table is first made by them. The engines of the
    // vector code are named with an s.
    soxr_error_t error = nullptr;
    soxr_t probe = soxr_create(22050, 44100, 1, &error, nullptr, nullptr, nullptr);
    const bool plain = probe && std::string(soxr_engine(probe)).find('s') == std::string::npos;
    soxr_delete(probe);
    if (!plain) _exit(2);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the process ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the library has no plain code to turn to";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
