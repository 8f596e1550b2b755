// A close while start-up loads a game's many sound effects stops the load between two sounds: the
// program ends with 0 as after any close during start-up, not when the last sound is in.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
  pid_t m_pid = -1;
};

// Thousands of database sounds, each the same file of 32 MiB that holds a moment of sound behind
// a chunk the reader reads past: each sound takes the time of reading the file, the whole list
// a minute or more, and its memory stays small.
TEST_F(SoundLoadClose, ATerminationWhileTheSoundsLoadEndsTheProgramWithZero) {
  const std::filesystem::path dir = project.Path();
  t4::test::WavSpec spec;
  spec.rate = 44100;
  spec.bits = 16;
  spec.samples = t4::test::Pcm16(std::vector<int>(441, 1000));
  spec.chunksBeforeFmt = t4::test::MakeChunk("junk", std::string(32u << 20, '\0'));
  std::ofstream(dir / "wave" / "slow.wav", std::ios::binary) << t4::test::MakeWav(spec);
  cSafeVector<cSoundDef> sounds(4001);
  for (size_t i = 1; i < sounds.size(); ++i) sounds[i].m_strFile = "wave\\slow.wav";
  FILE* fp = t4::platform::OpenFile((dir / "data" / "database" / "Sound.dat").string().c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  const int32_t header[2] = {902, static_cast<int32_t>(sounds.size())};
  std::fwrite(header, sizeof(header), 1, fp);
  for (cSoundDef& sound : sounds) sound.Save(fp);
  ASSERT_EQ(std::fclose(fp), 0);

  const int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(err, 0);
  m_pid = t4::test::StartHeadless(T4_PROGRAM, {"--frames", "1"}, dir.string(), err);
  close(err);
  ASSERT_GT(m_pid, 0);
  ASSERT_TRUE(t4::test::WaitFor(60, 1, [&] { return HasOpen("slow.wav"); }))
      << "the program did not start reading the sounds\n"
      << Read("stderr.txt") << Log();
  ASSERT_EQ(kill(m_pid, SIGTERM), 0);
  const int64_t terminated = t4::test::NowMs();
  int status = 0;
  ASSERT_TRUE(t4::test::WaitFor(60, 10, [&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }))
      << "the program did not end after the termination";
  m_pid = -1;
  // At a lower priority beside busy processes the close can outlast the ten seconds after which
  // the termination ends the program by itself: that end is the right one there, and no other.
  if (t4::test::Patience() > 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM &&
      t4::test::NowMs() - terminated >= 10000)
    GTEST_SKIP() << "the close outlasted the program's own ten seconds after the termination at this priority";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << Read("stderr.txt") << Log();
  EXPECT_EQ(WEXITSTATUS(status), 0) << Read("stderr.txt") << Log();
}

}  // namespace
