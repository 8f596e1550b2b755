// A program whose converter library's allocations cannot be redirected (library_in_program.cpp):
// it converts a whole sound and a stream as a program with the redirect does, and ends with status
// 0 when both came out right. With the argument `english`, its lines are in English.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio/converter_memory.h"
#include "platform/audio/resampler.h"
#include "platform/language.h"

namespace {

using namespace t4::platform;

constexpr double PI = 3.14159265358979323846;

// A 440 Hz sine at `rate`, half of full scale.
float Sine(double frame, double rate) { return static_cast<float>(0.5 * std::sin(2.0 * PI * 440.0 * frame / rate)); }

int Fail(const char* what) {
  std::printf("%s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "english") == 0) SetLineLanguage([] { return true; });
  // A whole sound raised from 22.05 to 44.1 kHz, twice: the converters are made again and again.
  const size_t frames = 22050;
  const SoundFrameReader read = [](size_t first, size_t count, float* out) {
    for (size_t f = first; f < first + count; ++f) *out++ = Sine(static_cast<double>(f), 22050.0);
  };
  for (int pass = 0; pass < 2; ++pass) {
    const auto sound = ConvertSound(read, frames, 1, 22050, 44100);
    if (!sound || sound->frames.size() != 2 * frames) return Fail("the whole sound was not converted");
    // Away from its ends, where the held first and last frames stand in for what is not there.
    for (size_t f = 1000; f < 2 * frames - 1000; ++f) {
      if (std::abs(ConvertedValue(sound->frames[f]) - Sine(static_cast<double>(f), 44100.0)) > 0.002f)
        return Fail("the whole sound is not the sine it was");
    }
  }
  // A stream lowered from 44.1 to 22.05 kHz, given in pieces.
  Resampler stream(1);
  if (!stream.Prepare(0.5)) return Fail("the stream's converter was not made");
  std::vector<float> in(1024);
  std::vector<float> out(4096);
  std::vector<float> heard;
  for (size_t piece = 0; piece < 16; ++piece) {
    for (size_t f = 0; f < in.size(); ++f) in[f] = Sine(static_cast<double>(piece * in.size() + f), 44100.0);
    for (size_t used = 0; used < in.size();) {
      const Resampler::Result r = stream.Process(&in[used], in.size() - used, out.data(), out.size(), 0.5, false);
      if (r.used == 0 && r.made == 0) return Fail("the stream's converter took nothing");
      used += r.used;
      heard.insert(heard.end(), out.begin(), out.begin() + static_cast<long>(r.made));
    }
  }
  float loudest = 0.0f;
  for (const float x : heard) loudest = std::max(loudest, std::abs(x));
  if (heard.size() < 4096 || std::abs(loudest - 0.5f) > 0.01f) return Fail("the stream is not the sine it was");
  // None of it came from memory taken ahead: the library allocated as it would without us.
  if (ConverterMemoryUsed().most != 0) return Fail("a converter's memory served the library");
  return 0;
}
