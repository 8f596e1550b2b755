// A close while start-up loads a game's sound effects stops the load between two sounds, and within
// the file of a long one: the program ends with 0 as after any close during start-up, not when the
// last sound is in.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/database.h"
#include "platform/files.h"
#include "program_runner.h"
#include "support/patience.h"
#include "support/real_time.h"
#include "support/wav_writer.h"

using t4::test::ProgramRun;

namespace {

class SoundLoadClose : public ProgramRun {
 protected:
  void TearDown() override {
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Whether the program has `name` open.
  bool HasOpen(const std::string& name) const {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", error)) {
      if (std::filesystem::read_symlink(fd.path(), error).filename() == name) return true;
    }
    return false;
  }
  // How far into `name` the program has read, while it has it open.
  std::optional<uint64_t> Position(const std::string& name) const {
    const std::string proc = "/proc/" + std::to_string(m_pid);
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", error)) {
      if (std::filesystem::read_symlink(fd.path(), error).filename() != name) continue;
      std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
      for (std::string line; std::getline(info, line);) {
        if (line.rfind("pos:", 0) == 0) return std::stoull(line.substr(4));
      }
    }
    return std::nullopt;
  }
  // Sound.dat of the project with database sounds 1.. playing `files`.
  void DefineSounds(const std::vector<std::string>& files) {
    cSafeVector<cSoundDef> sounds(files.size() + 1);
    for (size_t i = 0; i < files.size(); ++i) sounds[i + 1].m_strFile = files[i];
    FILE* fp = t4::platform::OpenFile((project.Path() / "data" / "database" / "Sound.dat").string().c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    const int32_t header[2] = {902, static_cast<int32_t>(sounds.size())};
    std::fwrite(header, sizeof(header), 1, fp);
    for (cSoundDef& sound : sounds) sound.Save(fp);
    ASSERT_EQ(std::fclose(fp), 0);
  }
  // Starts the program, its stderr in stderr.txt, and waits until it reads `file`.
  void StartReading(const std::string& file) {
    const int err = open((project.Path() / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(err, 0);
    m_pid = t4::test::StartHeadless(T4_PROGRAM, {"--frames", "1"}, project.Path().string(), err);
    close(err);
    ASSERT_GT(m_pid, 0);
    ASSERT_TRUE(t4::test::WaitFor(60, 1, [&] { return HasOpen(file); }))
        << "the program did not start reading the sounds\n"
        << Read("stderr.txt") << Log();
  }
  // Sends the termination and looks at the program every millisecond until it ends, calling `look`
  // at each look from the first one that finds the termination served: the close signal watcher
  // sleeps until a signal comes, and again once it has served it, so from then on the program knows
  // of it. Nothing signals the program before the termination, so the watcher's count is still.
  // Gives the program's status and how long after the termination it ended.
  void TerminateAndWatch(const std::function<void()>& look, int& status, int64_t& tookMs) {
    const pid_t watcher = t4::test::ThreadNamed(m_pid, "t4 signals");
    const long waits = watcher > 0 ? t4::test::Waits(m_pid, watcher) : -1;
    ASSERT_EQ(kill(m_pid, SIGTERM), 0);
    const int64_t terminated = t4::test::NowMs();
    bool served = waits < 0;
    ASSERT_TRUE(t4::test::WaitFor(60, 1, [&] {
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) return true;
      served = served || t4::test::Waits(m_pid, watcher) > waits;
      if (served) look();
      return false;
    })) << "the program did not end after the termination";
    m_pid = -1;
    tookMs = t4::test::NowMs() - terminated;
  }
  // The program ended with `status` `tookMs` after the termination: with 0, as after any close. At a
  // lower priority beside busy processes, or under the thread sanitizer (whose programs run many
  // times slower) beside the other tests, the rest of the close can outlast the ten seconds after
  // which the termination ends the program by itself. That end judges nothing, but only once the
  // load had let go of the sounds' file by the last look (`putDown`), having stopped where it should
  // (`stopped`): a program still reading them then never stopped.
  void ExpectOrderlyEnd(int status, int64_t tookMs, bool putDown, bool stopped) {
#if defined(__SANITIZE_THREAD__)
    constexpr bool SLOWED = true;
#else
    constexpr bool SLOWED = false;
#endif
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM && tookMs >= t4::test::INTERRUPT_END_MS) {
      ASSERT_TRUE(putDown) << "the program still read the sounds when its own ten seconds after the termination "
                              "ended it";
      if ((SLOWED || t4::test::Patience() > 1) && stopped)
        GTEST_SKIP() << "the load stopped, but the rest of the close outlasted the program's own ten seconds after "
                        "the termination at this priority or under the thread sanitizer";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " after " << tookMs << " ms\n"
                                   << Read("stderr.txt") << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Read("stderr.txt") << Log();
  }
  pid_t m_pid = -1;
};

// Thousands of database sounds, each the same file of 32 MiB that holds a moment of sound behind
// four million empty chunks, whose headers the reader walks: each sound takes the time of reading
// the file, the whole list a minute or more, and its memory stays small.
TEST_F(SoundLoadClose, ATerminationWhileTheSoundsLoadEndsTheProgramWithZero) {
  const std::filesystem::path dir = project.Path();
  t4::test::WavSpec spec;
  spec.rate = 44100;
  spec.bits = 16;
  spec.samples = t4::test::Pcm16(std::vector<int>(441, 1000));
  for (const std::string empty = t4::test::MakeChunk("junk", ""); spec.chunksBeforeFmt.size() < (32u << 20);)
    spec.chunksBeforeFmt += empty;
  std::ofstream(dir / "wave" / "slow.wav", std::ios::binary) << t4::test::MakeWav(spec);
  DefineSounds(std::vector<std::string>(4000, "wave\\slow.wav"));
  ASSERT_NO_FATAL_FAILURE(StartReading("slow.wav"));
  // What the program did with the file once it had taken the termination in: how often a look found
  // it open again after one found it closed (the next sound's load), and whether the last look found
  // it closed.
  int takenUp = 0;
  bool putDown = false;
  int status = 0;
  int64_t tookMs = 0;
  ASSERT_NO_FATAL_FAILURE(TerminateAndWatch(
      [&] {
        const bool reading = HasOpen("slow.wav");
        if (reading && putDown) ++takenUp;
        putDown = !reading;
      },
      status, tookMs));
  // One sound may begin as the termination is served, its look for a close made just before.
  EXPECT_LE(takenUp, 1) << "the program went on to further sounds after it had taken the termination in";
  ExpectOrderlyEnd(status, tookMs, putDown, takenUp <= 1);
}

// One long sound, a sparse file of 255 MiB (silence that takes no room on the disk): a termination
// while it is read stops the read a piece later, not at the file's end.
TEST_F(SoundLoadClose, ATerminationWhileALongSoundIsReadStopsTheRead) {
  constexpr uint32_t DATA_BYTES = 255u << 20;
  t4::test::WavSpec spec;
  spec.rate = 44100;
  spec.bits = 16;
  spec.channels = 2;
  spec.declaredDataBytes = DATA_BYTES;
  spec.declaredRiffBytes = 36 + DATA_BYTES;
  const std::filesystem::path file = project.Path() / "wave" / "long.wav";
  std::ofstream(file, std::ios::binary) << t4::test::MakeWav(spec);
  std::filesystem::resize_file(file, 44 + uint64_t{DATA_BYTES});
  DefineSounds({"wave\\long.wav"});
  ASSERT_NO_FATAL_FAILURE(StartReading("long.wav"));
  // How far the program read past the lowest place in the file seen since the first look that found
  // the termination served, and whether the last look found the file closed. The lowest place, not
  // the first: the read goes back once, from the piece that held the headers to the samples' start.
  std::optional<uint64_t> lowest;
  uint64_t further = 0;
  bool putDown = false;
  int status = 0;
  int64_t tookMs = 0;
  ASSERT_NO_FATAL_FAILURE(TerminateAndWatch(
      [&] {
        const std::optional<uint64_t> at = Position("long.wav");
        if (at) {
          lowest = std::min(lowest.value_or(*at), *at);
          further = std::max(further, *at - *lowest);
        }
        putDown = !at;
      },
      status, tookMs));
  // The piece being read as the termination is served, and the one whose look came just before.
  constexpr uint64_t PIECES = 2 * 0x10000;
  EXPECT_LE(further, PIECES) << "the program read on " << further
                             << " bytes of the sound after it had taken the termination in";
  ExpectOrderlyEnd(status, tookMs, putDown, further <= PIECES);
}

}  // namespace
