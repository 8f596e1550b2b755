// Reading sound files: the forms that load, and every damaged or foreign form refused with its
// message and without reading past the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>

#include "platform/audio/mixer.h"
#include "platform/language.h"
#include "platform/open_failure.h"
#include "sound_fixture.h"

namespace {

using t4::test::MakeChunk;
using t4::test::MakeWav;
using t4::test::Pcm16;
using t4::test::Pcm8;
using t4::test::WavSpec;

enum Message { NOT_RIFF, NOT_SUPPORTED, NOT_PCM, CUT, FAILED };

std::string Text(Message m, const std::string& file) {
  switch (m) {
    case NOT_RIFF: return file + " の読み込みに失敗しました…\n不正なファイルです。\n";
    case NOT_SUPPORTED:
      return file +
             " の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n本ソフトではPCM形式のみ再生で"
             "きます。\n";
    case NOT_PCM:
      return file + " の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。\n";
    case CUT: return "Wav " + file + " Init ファイルが途中で切れている\n";
    case FAILED: return file + " の読み込みに失敗しました！\n";
  }
  return {};
}

std::string TooLarge(const std::string& file, uint64_t bytes) {
  return "Wav " + file + " Init 音のデータが大きすぎる（" + std::to_string(bytes) +
         "バイト、最大268435455バイト）：短い音にするか、レートを下げるか、Oggの曲にしてください\n";
}

// Bytes this process has read from files so far.
std::optional<uint64_t> BytesRead() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);) {
    if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
  }
  return std::nullopt;
}

WavSpec Spec(std::string samples) {
  WavSpec spec;
  spec.samples = std::move(samples);
  return spec;
}

template <class F>
WavSpec Spec(std::string samples, F change) {
  WavSpec spec = Spec(std::move(samples));
  change(spec);
  return spec;
}

class WavReadTest : public t4::test::SoundFixture {};

TEST_F(WavReadTest, LoadsValidFormsAndRefusesDamagedOnesWithTheirMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    size_t sampleBytes;          // when ok
    std::vector<Message> lines;  // what reading writes; a refused file then gets "読み込みに失敗しました！"
  };
  const std::string pcm8 = Pcm8({128, 200, 50, 128});
  const std::string wav = MakeWav(Spec(pcm8));
  const Case cases[] = {
      {"pcm8.wav", wav, true, 4, {}},
      {"pcm16_stereo_fmt18.wav",
       MakeWav(Spec(Pcm16({1, -1, 2, -2}),
                    [](WavSpec& s) {
                      s.bits = 16;
                      s.channels = 2;
                      s.fmtBytes = 18;
                    })),
       true,
       8,
       {}},
      {"chunk_before_fmt.wav",
       MakeWav(Spec(pcm8, [](WavSpec& s) { s.chunksBeforeFmt = MakeChunk("LIST", "abc"); })),
       true,
       4,
       {}},
      {"riff_size_beyond_file.wav",
       MakeWav(Spec(pcm8, [](WavSpec& s) { s.declaredRiffBytes = 0xFFFFFFFF; })),
       true,
       4,
       {}},
      // A data size beyond the file keeps what is there, in whole frames, and says the file is cut.
      {"truncated.wav", MakeWav(Spec(pcm8, [](WavSpec& s) { s.declaredDataBytes = 1000; })), true, 4, {CUT}},
      {"forged_size.wav", MakeWav(Spec(pcm8, [](WavSpec& s) { s.declaredDataBytes = 0xFFFFFFF0; })), true, 4, {CUT}},
      // The size a chunk declares is all there; only the pad byte after it is missing.
      {"odd_data_without_pad.wav", MakeWav(Spec(Pcm8({1, 2, 3}))).substr(0, 47), true, 3, {}},
      {"partial_frame.wav",
       MakeWav(Spec(Pcm16({1, 2, 3}),
                    [](WavSpec& s) {
                      s.bits = 16;
                      s.channels = 2;
                      s.declaredDataBytes = 100;
                    })),
       true,
       4,
       {CUT}},
      {"empty_file.wav", "", false, 0, {NOT_RIFF}},
      {"not_riff.wav", "RIFX" + wav.substr(4), false, 0, {NOT_RIFF}},
      {"not_wave.wav", wav.substr(0, 8) + "AVI " + wav.substr(12), false, 0, {NOT_RIFF}},
      {"fmt40_extensible.wav", MakeWav(Spec(pcm8, [](WavSpec& s) { s.fmtBytes = 40; })), false, 0, {NOT_SUPPORTED}},
      {"fmt_cut.wav", wav.substr(0, 30), false, 0, {NOT_SUPPORTED}},
      {"float.wav", MakeWav(Spec(pcm8, [](WavSpec& s) { s.formatTag = 3; })), false, 0, {NOT_PCM}},
      {"no_fmt.wav", MakeWav(Spec(pcm8, [](WavSpec& s) { s.withFmt = false; })), false, 0, {}},
      {"no_data.wav", MakeWav(Spec(pcm8, [](WavSpec& s) { s.withData = false; })), false, 0, {}},
      {"empty_data.wav", MakeWav(Spec("")), false, 0, {}},
      {"data_cut_before_a_frame.wav",
       MakeWav(Spec(Pcm16({7}),
                    [](WavSpec& s) {
                      s.bits = 16;
                      s.channels = 2;
                      s.declaredDataBytes = 64;
                    })),
       false,
       0,
       {CUT}},
  };
  StartSound();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Wave(c.name, c.bytes);
    std::string read;
    for (const Message m : c.lines) read += Text(m, file);
    std::string before = ReportLog();
    DSWAVEDATA wave;
    EXPECT_EQ(DS_ReadWave(file.c_str(), &wave), c.ok);
    if (c.ok) {
      EXPECT_EQ(wave.Samples.size(), c.sampleBytes);
    }
    EXPECT_EQ(ReportLog().substr(before.size()), read);
    before = ReportLog();
    SOUNDBUFFER buffer = 0;
    EXPECT_EQ(DS_CreateBuffer(&buffer, file.c_str()), c.ok);
    EXPECT_EQ(buffer != 0, c.ok);
    EXPECT_EQ(ReportLog().substr(before.size()), c.ok ? read : read + Text(FAILED, file));
  }
}

// A sound whose data is more than a buffer may hold is refused from its header, before any of it is
// read, with its size and the limit; the file is whole, so it is not called cut. The files are
// sparse: hundreds of MiB that take no room on the disk and read as silence.
TEST_F(WavReadTest, ASoundTooLargeForABufferIsRefusedUnreadWithItsSize) {
  constexpr uint64_t MIB = 1 << 20;
  struct Case {
    const char* name;
    uint64_t dataBytes;                // what the file holds after the data chunk's header
    std::optional<uint32_t> declared;  // the data chunk's size field, if not dataBytes
    uint16_t channels;
    std::string lines;  // besides the load failure
  };
  const std::string header = "wave\\";
  const Case cases[] = {
      {"one_byte_over.wav", t4::platform::MAX_BUFFER_BYTES + 1, {}, 1, TooLarge(header + "one_byte_over.wav", 1 << 28)},
      {"300_mib.wav", 300 * MIB, {}, 1, TooLarge(header + "300_mib.wav", 300 * MIB)},
      // Declared beyond the file: what the file holds of it is what would play.
      {"forged_over.wav", 300 * MIB, 0xFFFFFFF0, 1, TooLarge(header + "forged_over.wav", 300 * MIB)},
      // One reason is enough, the format's first.
      {"three_channels.wav", 300 * MIB, {}, 3, Text(NOT_SUPPORTED, header + "three_channels.wav")},
  };
  StartSound();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavSpec spec;
    spec.channels = c.channels;
    spec.declaredDataBytes = c.declared.value_or(static_cast<uint32_t>(c.dataBytes));
    spec.declaredRiffBytes = static_cast<uint32_t>(36 + c.dataBytes);
    const std::string file = Wave(c.name, MakeWav(spec));
    std::filesystem::resize_file(m_dir.Path() / "wave" / c.name, 44 + c.dataBytes);
    const std::optional<uint64_t> readBefore = BytesRead();
    std::string before = ReportLog();
    DSWAVEDATA wave;
    EXPECT_FALSE(DS_ReadWave(file.c_str(), &wave));
    EXPECT_EQ(ReportLog().substr(before.size()), c.lines);
    before = ReportLog();
    SOUNDBUFFER buffer = 0;
    EXPECT_FALSE(DS_CreateBuffer(&buffer, file.c_str()));
    EXPECT_EQ(buffer, 0);
    EXPECT_EQ(ReportLog().substr(before.size()), c.lines + Text(FAILED, file));
    const std::optional<uint64_t> readAfter = BytesRead();
    if (readBefore && readAfter) {
      EXPECT_LT(*readAfter - *readBefore, MIB) << "the sound was read";
    }
  }
  // The line is the program's own: in English when the game's lines are.
  t4::platform::SetLineLanguage([] { return true; });
  const std::string before = ReportLog();
  DSWAVEDATA wave;
  EXPECT_FALSE(DS_ReadWave("wave\\300_mib.wav", &wave));
  t4::platform::SetLineLanguage(nullptr);
  EXPECT_EQ(ReportLog().substr(before.size()),
            "Wav wave\\300_mib.wav Init the sound's data is too large (314572800 bytes, at most 268435455): use a "
            "shorter sound, a lower rate, or an Ogg song\n");
}

// The chunks before a sound are passed over from their headers, not read: a sound behind 300 MiB
// of another chunk (sparse, as above) loads whole, plays, and is not called cut.
TEST_F(WavReadTest, ASoundBehindALongChunkLoadsWithoutItBeingRead) {
  constexpr uint32_t SKIPPED = 300u << 20;
  WavSpec spec = Spec(Pcm8({200, 60, 90, 220, 30, 100}));
  spec.declaredRiffBytes = static_cast<uint32_t>(MakeWav(spec).size() + SKIPPED);
  const std::string wav = MakeWav(spec);
  std::string head = wav.substr(0, 12) + "junk";
  for (int i = 0; i < 4; ++i) head += static_cast<char>((SKIPPED >> (8 * i)) & 0xFF);
  const std::string file = Wave("behind.wav", head);
  {
    std::ofstream out(m_dir.Path() / "wave" / "behind.wav", std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(head.size() + SKIPPED));
    out << wav.substr(12);
    ASSERT_TRUE(out.flush());
  }
  StartSound();
  g_SoundList.assign(1, DSSOUNDDATA{});
  g_SoundInfoList.assign(1, DSSOUNDINFO{});
  std::snprintf(g_SoundInfoList[0].szFile, MAX_PATH, "%s", file.c_str());
  g_SoundInfoList[0].nBufferCount = 1;
  const std::optional<uint64_t> readBefore = BytesRead();
  DS_LoadSounds(g_SoundList, g_SoundInfoList, 0);
  const std::optional<uint64_t> readAfter = BytesRead();
  EXPECT_EQ(ReportLog(), "");
  ASSERT_EQ(g_SoundList[0].Buffers.size(), 1u);
  DS_Play(&g_SoundList[0], 0);
  EXPECT_EQ(Render(8), (std::vector<uint8_t>{200, 60, 90, 220, 30, 100, 128, 128}));
  if (readBefore && readAfter) {
    EXPECT_LT(*readAfter - *readBefore, 1u << 20) << "the chunk before the sound was read";
  }
}

TEST_F(WavReadTest, MissingFileWritesOnlyTheLoadFailure) {
  StartSound();
  SOUNDBUFFER buffer = 0;
  EXPECT_FALSE(DS_CreateBuffer(&buffer, "wave\\none.wav"));
  EXPECT_EQ(ReportLog(), std::string("wave\\none.wav の読み込みに失敗しました！（") +
                             t4::platform::OpenFailureReason(ENOENT) + "）\n");
}

TEST_F(WavReadTest, SoundsThatCannotPlaySaySoAndACutOneSaysSoOnceAndPlaysWhatItHas) {
  // Loaded as start-up loads them, two buffers each, then played once. The refused formats would
  // make a player divide by zero, read past the samples or play noise; the mixer converts none of them.
  const std::string pcm = Pcm8({200, 60, 90, 220, 30, 100});
  struct Case {
    const char* name;
    WavSpec spec;
    std::vector<Message> lines;
    std::vector<uint8_t> heard;  // the first output frames of the primary format (22050 Hz, 8-bit, mono)
  };
  const std::vector<uint8_t> silence(8, 128);
  const Case cases[] = {
      {"whole.wav", Spec(pcm), {}, {200, 60, 90, 220, 30, 100, 128, 128}},
      {"cut.wav",
       Spec(pcm, [](WavSpec& s) { s.declaredDataBytes = 1000; }),
       {CUT},
       {200, 60, 90, 220, 30, 100, 128, 128}},
      {"cut_riff_too.wav",
       Spec(pcm,
            [](WavSpec& s) {
              s.declaredDataBytes = 0x10000;
              s.declaredRiffBytes = 0x10024;
            }),
       {CUT},
       {200, 60, 90, 220, 30, 100, 128, 128}},
      {"cut_before_a_frame.wav",
       Spec(Pcm16({7}),
            [](WavSpec& s) {
              s.bits = 16;
              s.channels = 2;
              s.declaredDataBytes = 400;
            }),
       {CUT, FAILED},
       silence},
      {"no_channels.wav", Spec(pcm, [](WavSpec& s) { s.channels = 0; }), {NOT_SUPPORTED, FAILED}, silence},
      {"three_channels.wav", Spec(pcm, [](WavSpec& s) { s.channels = 3; }), {NOT_SUPPORTED, FAILED}, silence},
      {"no_rate.wav", Spec(pcm, [](WavSpec& s) { s.rate = 0; }), {NOT_SUPPORTED, FAILED}, silence},
      {"no_bits.wav", Spec(pcm, [](WavSpec& s) { s.bits = 0; }), {NOT_SUPPORTED, FAILED}, silence},
      {"seven_bits.wav",
       Spec(pcm,
            [](WavSpec& s) {
              s.bits = 7;
              s.blockAlign = 1;
            }),
       {NOT_SUPPORTED, FAILED},
       silence},
      {"twelve_bits.wav", Spec(pcm, [](WavSpec& s) { s.bits = 12; }), {NOT_SUPPORTED, FAILED}, silence},
      {"twenty_four_bits.wav", Spec(pcm, [](WavSpec& s) { s.bits = 24; }), {NOT_SUPPORTED, FAILED}, silence},
      {"block_align_0.wav", Spec(pcm, [](WavSpec& s) { s.blockAlign = 0; }), {NOT_SUPPORTED, FAILED}, silence},
      {"block_align_3.wav", Spec(pcm, [](WavSpec& s) { s.blockAlign = 3; }), {NOT_SUPPORTED, FAILED}, silence},
      {"fmt_8_bytes.wav", Spec(pcm, [](WavSpec& s) { s.fmtBytes = 8; }), {NOT_SUPPORTED, FAILED}, silence},
      {"fmt_14_bytes.wav", Spec(pcm, [](WavSpec& s) { s.fmtBytes = 14; }), {NOT_SUPPORTED, FAILED}, silence},
      // Refused for its format even though its data is cut as well: one reason is enough.
      {"three_channels_cut.wav",
       Spec(pcm,
            [](WavSpec& s) {
              s.channels = 3;
              s.declaredDataBytes = 1000;
            }),
       {NOT_SUPPORTED, FAILED},
       silence},
  };
  StartSound();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Wave(c.name, MakeWav(c.spec));
    // The program's own lists: the layer keeps the lists it loaded until it is released.
    cSafeVector<DSSOUNDDATA>& sounds = g_SoundList;
    cSafeVector<DSSOUNDINFO>& infos = g_SoundInfoList;
    sounds.assign(1, DSSOUNDDATA{});
    infos.assign(1, DSSOUNDINFO{});
    std::snprintf(infos[0].szFile, MAX_PATH, "%s", file.c_str());
    infos[0].nBufferCount = 2;
    const std::string before = ReportLog();
    DS_LoadSounds(sounds, infos, 0);
    std::string expected;
    for (const Message m : c.lines) expected += Text(m, file);
    EXPECT_EQ(ReportLog().substr(before.size()), expected);
    const bool loads = c.heard != silence;
    EXPECT_EQ(sounds[0].Buffers.size(), loads ? 2u : 0u);
    DS_Play(&sounds[0], 0);
    EXPECT_EQ(Render(c.heard.size()), c.heard);
    DS_ReleaseSound(&sounds[0]);
  }
}

}  // namespace
