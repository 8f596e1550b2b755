// Builds a game of many sound effects on the demo project, for timing the start-up that loads
// them: a copy of the demo with generated WAV files added to its database's sound list. Every
// file is made from its number alone, so the same call always writes the same game.
// Usage: t4_make_sound_game DEMO_DIR OUTPUT_DIR [effects N | long N]
//   effects N  N short effects (default 400): mono, 0.2-3 s; 60 % at 22.05 kHz, 30 % at 11.025 kHz
//              and 10 % at 44.1 kHz; 70 % 16-bit, the rest 8-bit
//   long N     N effects of 16,777,000 frames (about 25 minutes) at 11.025 kHz, 8-bit
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/database.h"
#include "platform/files.h"
#include "support/wav_writer.h"

namespace fs = std::filesystem;

namespace {

struct Effect {
  uint32_t rate;
  uint16_t bits;
  uint32_t frames;
};

// The n-th of `count` short effects: the rates and depths in the stated shares, spread over the
// list, and a length from 0.2 to 3 s.
Effect ShortEffect(int n) {
  const int slot = n % 10;
  const uint32_t rate = slot < 6 ? 22050 : slot < 9 ? 11025 : 44100;
  const uint16_t bits = (n * 7 / 10) != ((n + 1) * 7 / 10) ? 16 : 8;
  const double seconds = 0.2 + 2.8 * std::fmod(n * 0.6180339887, 1.0);
  return {rate, bits, static_cast<uint32_t>(seconds * rate)};
}

// A falling tone with a little noise, as a shot or a blip sounds; its pitch from the effect's number.
std::string Samples(const Effect& e, int n) {
  const double pitch = 150.0 + 37.0 * (n % 29);
  uint32_t noise = 12345u + static_cast<uint32_t>(n);
  std::vector<int> values(e.frames);
  for (uint32_t i = 0; i < e.frames; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double t = static_cast<double>(i) / e.rate;
    const double fall = 1.0 - static_cast<double>(i) / e.frames;
    const double x = 0.5 * fall * (std::sin(2.0 * M_PI * pitch * t) + 0.1 * ((noise >> 16) / 32768.0 - 1.0));
    values[i] =
        e.bits == 16 ? static_cast<int>(std::lround(x * 32767.0)) : 128 + static_cast<int>(std::lround(x * 127.0));
  }
  return e.bits == 16 ? t4::test::Pcm16(values) : t4::test::Pcm8(values);
}

bool WriteSoundList(cSafeVector<cSoundDef>& sounds) {
  FILE* fp = t4::platform::OpenFile(DATABASE_FILES[8], "wb");
  if (!fp) return false;
  const int32_t version = 902;
  const auto count = static_cast<int32_t>(sounds.size());
  std::fwrite(&version, 4, 1, fp);
  std::fwrite(&count, 4, 1, fp);
  for (cSoundDef& sound : sounds) sound.Save(fp);
  return std::fclose(fp) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: t4_make_sound_game DEMO_DIR OUTPUT_DIR [effects N | long N]\n");
    return 2;
  }
  const std::string kind = argc == 5 ? argv[3] : "effects";
  const int count = argc == 5 ? std::atoi(argv[4]) : 400;
  if ((kind != "effects" && kind != "long") || count < 1) {
    std::fprintf(stderr, "t4_make_sound_game: the kind is effects or long, and the count at least 1\n");
    return 2;
  }
  std::error_code error;
  fs::remove_all(argv[2], error);
  fs::copy(argv[1], argv[2], fs::copy_options::recursive, error);
  if (error) {
    std::fprintf(stderr, "t4_make_sound_game: cannot copy %s to %s: %s\n", argv[1], argv[2], error.message().c_str());
    return 1;
  }
  fs::current_path(argv[2]);
  if (!g_Database.Load()) {
    std::fprintf(stderr, "t4_make_sound_game: cannot read the database of %s\n", argv[1]);
    return 1;
  }
  fs::create_directories("wave/many");
  double seconds = 0.0;
  for (int n = 0; n < count; ++n) {
    const Effect e = kind == "long" ? Effect{11025, 8, 16777000} : ShortEffect(n);
    t4::test::WavSpec spec;
    spec.rate = e.rate;
    spec.bits = e.bits;
    spec.samples = Samples(e, n);
    const std::string name = "many/" + std::to_string(n) + ".wav";
    std::ofstream out("wave/" + name, std::ios::binary);
    const std::string wav = t4::test::MakeWav(spec);
    out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    if (!out) {
      std::fprintf(stderr, "t4_make_sound_game: cannot write wave/%s\n", name.c_str());
      return 1;
    }
    cSoundDef sound;
    sound.m_strName = name;
    sound.m_strFile = "wave\\many\\" + std::to_string(n) + ".wav";
    g_Database.m_Sounds.push_back(sound);
    seconds += static_cast<double>(e.frames) / e.rate;
  }
  if (!WriteSoundList(g_Database.m_Sounds)) {
    std::fprintf(stderr, "t4_make_sound_game: cannot write the sound list\n");
    return 1;
  }
  std::printf("%s: %d effects, %.0f s of sound\n", argv[2], count, seconds);
  return 0;
}
