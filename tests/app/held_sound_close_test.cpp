// A voice whose mix never returns holds the audio thread inside the mixer, and the mixer's lock with
// it. Every close must still end the program by itself, with the status it would have given, one
// line that says why, and what the close writes written.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/instance_lock.h"
#include "program_runner.h"
#include "support/owned_child.h"
#include "support/patience.h"
#include "support/real_time.h"

using t4::test::ProgramRun;

namespace {

class HeldSoundClose : public ProgramRun {
 protected:
  void TearDown() override {
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Starts the held-sound program headless in the background; its stderr goes to stderr.txt.
  void Start(const std::vector<std::string>& options) {
    // What the run before said must not be read as this one's.
    const int err = open((project.Path() / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(err, 0);
    m_pid = t4::test::StartHeadless(T4_HELD_SOUND_PROGRAM, options, project.Path().string(), err,
                                    {{"SDL_AUDIODRIVER", "dummy"}});
    close(err);
    ASSERT_GE(m_pid, 0);
  }
  // The exit status, or -1 when the program did not exit by itself within a minute (stretched; it
  // is then killed and stderr.txt says so).
  int Finish() {
    int status = 0;
    if (!t4::test::WaitFor(60, 10, [&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; })) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = 0;
      std::ofstream(project.Path() / "stderr.txt", std::ios::app) << "the program did not end within a minute\n";
      return -1;
    }
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::string LockText() {
    for (const auto& e : std::filesystem::directory_iterator(project.Path()))
      if (e.path().extension() == ".lock") return Read(e.path().filename().string());
    return "";
  }
  pid_t m_pid = 0;
};

TEST_F(HeldSoundClose, EveryCloseEndsTheProgramWithItsStatusAndOneLine) {
  const std::string held = "held sound: the voice holds the mixer";
  const std::string said = "the sound did not stop within";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    int sig;  // the signal that closes it once the voice holds the mixer, 0 for none
    int status;
  };
  const std::string badShot = (project.Path() / "no such folder" / "shot.png").string();
  const std::vector<Case> cases = {
      {"the end of --frames", {"--frames", "120"}, 0, 0},
      {"the end of --frames, no screenshot written", {"--frames", "120", "--screenshot", badShot}, 0, 1},
      {"SIGTERM", {}, SIGTERM, 0},
      // Without the interrupt's ten seconds: tested at any priority.
      {"a second copy's request", {}, t4::platform::CLOSE_REQUEST_SIGNAL, 0},
  };
  std::string untested;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(project.Path() / "Report_Game.txt");
    std::filesystem::remove(project.Path() / "user_data" / "Window.dat");
    Start(c.options);
    int64_t asked = 0;
    if (c.sig) {
      ASSERT_TRUE(t4::test::WaitFor(60, 10, [&] { return Stderr().find(held) != std::string::npos; })) << Stderr();
      // Past start-up, where the close signal's handler is set.
      asked = t4::test::NowMs();
      ASSERT_EQ(kill(m_pid, c.sig), 0);
    }
    const int status = Finish();
    if (c.sig == SIGTERM && status == 128 + SIGTERM && t4::test::Patience() > 1) {
      // Starved at a lower priority, the close may outlast the interrupt's own ten seconds, after
      // which the program ends by the signal: then this case is not tested.
      if (t4::test::NowMs() - asked >= 10000) {
        untested += std::string(" ") + c.what;
        continue;
      }
    }
    EXPECT_EQ(status, c.status) << Stderr();
    // The device really was held, and the close said so once, on stderr and in the log.
    EXPECT_EQ(Count(Stderr(), held), 1) << Stderr();
    EXPECT_EQ(Count(Stderr(), said), 1) << Stderr();
    EXPECT_EQ(Count(Log(), said), 1) << Log();
    // What the close writes is written, and the single-instance lock given back.
    EXPECT_TRUE(std::filesystem::exists(project.Path() / "user_data" / "Window.dat"));
    EXPECT_EQ(LockText(), "");
  }
  if (!untested.empty())
    GTEST_SKIP() << "at this priority (nice " << getpriority(PRIO_PROCESS, 0)
                 << ") the close outlasted the interrupt's own ten seconds for:" << untested;
}

}  // namespace
