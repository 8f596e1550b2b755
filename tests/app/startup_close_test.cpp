// A close that arrives while the program is still loading at start-up ends it quietly and in
// order: the loading frame is let finish before anything it uses is released.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_runner.h"
#include "support/owned_child.h"
#include "support/patience.h"

using t4::test::ProgramRun;

namespace {

class StartupClose : public ProgramRun {
 protected:
  void TearDown() override {
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Starts the program headless in the background; its stderr goes to stderr.txt.
  void Start(const std::string& screenshot) {
    const std::string dir = project.Path().string();
    const pid_t parent = getpid();
    m_pid = fork();
    ASSERT_GE(m_pid, 0);
    if (m_pid == 0) {
      t4::test::EndWithParent(parent);
      setenv("TARNWICK4_LOCK_DIR", dir.c_str(), 1);
      const int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = open("/dev/null", O_RDWR);
      dup2(err, 2);
      dup2(null, 1);
      dup2(null, 0);
      execl(T4_PROGRAM, T4_PROGRAM, "--headless", "--frames", "100000", "--screenshot", screenshot.c_str(), dir.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  template <typename F>
  static bool WaitFor(int seconds, F done) {
    return t4::test::WaitFor(seconds, 10, done);
  }
  // Whether the program has ended (it is left to be reaped by Finish).
  bool Ended() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
  }
  // The exit status, or -1 when the program did not exit by itself (it is then killed).
  int Finish(int seconds) {
    int status = 0;
    const bool ended = WaitFor(seconds, [&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; });
    if (!ended) return -1;
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t m_pid = 0;
};

// A 24-bit picture whose loading takes longer than a close waits for a thread (a few tenths of a
// second on a quiet machine), but far less than the end of the program waits for it.
void WriteLargeBitmap(const std::string& path, int width, int height) {
  const uint32_t row = static_cast<uint32_t>(width) * 3;
  const uint32_t size = row * static_cast<uint32_t>(height);
  std::string header(54, '\0');
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put(2, 54 + size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, size, 4);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << header << std::string(size, '\x40');
}

TEST_F(StartupClose, ATerminationDuringTheTitlesLoadingEndsQuietlyWithStatusZero) {
  WriteLargeBitmap((project.Path() / "bmp" / "Title.bmp").string(), 4096, 2048);
  // The screenshot goes into a pipe that nobody reads yet: the program then stands still after
  // its release, so that whatever the loading thread still does meets released objects.
  // The demo folder may hold the log of an earlier run; only this run's log may say the device is up.
  std::filesystem::remove(project.Path() / "Report_Game.txt");
  const std::string shot = (project.Path() / "shot.png").string();
  ASSERT_EQ(mkfifo(shot.c_str(), 0644), 0);
  Start(shot);
  // The drawing device is up and reported: start-up is past showing its window and loading.
  ASSERT_TRUE(WaitFor(60, [&] { return Log().find("TextureMaxSize") != std::string::npos; })) << Log();
  ASSERT_EQ(kill(m_pid, SIGTERM), 0);
  // Time for the close and for the loading to go on; a program that breaks down ends here.
  WaitFor(5, [&] { return Ended(); });
  const int fifo = open(shot.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  char buffer[65536];
  WaitFor(60, [&] {
    const ssize_t n = read(fifo, buffer, sizeof(buffer));
    return n == 0 && Ended();
  });
  close(fifo);
  EXPECT_EQ(Finish(60), 0) << Stderr() << Log();
  // No error box and no load failure: stderr gets every box.
  EXPECT_EQ(Stderr(), "") << Log();
  // The release came after the loading frame, not skipped for a thread still at work. Under a
  // sanitizer, or at a lower priority beside busy processes, the picture's loading can outlast
  // the program's wait (three seconds), and then skipping the release is the right answer, so
  // only the plain build at normal priority holds this.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (t4::test::Patience() == 1) {
    EXPECT_EQ(Log().find("left to the end of the process"), std::string::npos) << Log();
  }
#endif
}

}  // namespace
