// A second copy's question, asked in a window of its own before the game's window opens, is
// answered by a pad alone: its first button presses the focused answer (Yes at first, No after
// the stick's right), and its second button (the game's back) answers No.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/text_codec.h"
#include "program_runner.h"
#include "support/xvfb.h"

namespace {

class SecondCopyPad : public t4::test::ProgramRun {
 protected:
  void TearDown() override {
    if (m_running > 0) {
      kill(m_running, SIGKILL);
      waitpid(m_running, nullptr, 0);
    }
  }
  // Whether the running copy ended within `seconds`; its exit status in `status`.
  bool Ended(int seconds, int& status) {
    return t4::test::WaitFor(seconds, 10, [&] {
      if (waitpid(m_running, &status, WNOHANG) != m_running) return false;
      m_running = 0;
      return true;
    });
  }
  pid_t m_running = 0;
};

TEST_F(SecondCopyPad, ThePadAnswersTheQuestionBeforeTheGamesWindow) {
  if (std::system("command -v Xvfb > /dev/null") != 0) GTEST_SKIP() << "Xvfb is not installed";
  t4::test::Xvfb x(800, 600);
  ASSERT_FALSE(x.Display().empty()) << x.Status();
  // Right and left come back to Yes. A pad plugged in while the question is up (after the pad's
  // first push was taken) serves the game that starts after it, and one unplugged is let go of.
  // A pad plugged in only once the program has started answers the question itself.
  const struct {
    const char* presses;
    bool takesOver;
  } cases[] = {{"button1", false},
               {"right,button0", false},
               {"right,plug,unplug,left,button0", true},
               {"late,button1", false},
               {"late,right,button0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presses);
    // The running copy, the same program file, so that a Yes may ask it to close.
    const std::string dir = project.Str();
    const int err = open((dir + "/running.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(err, 0);
    m_running = t4::test::StartHeadless(T4_PAD_PROGRAM, {"--frames", "1000000000"}, dir, err);
    close(err);
    ASSERT_GT(m_running, 0);
    ASSERT_TRUE(t4::test::WaitFor(60, 10, [&] { return t4::test::GameThreadRuns(m_running); }))
        << "the running copy did not start: " << Read("running.txt");
    const int status = Run(
        // Frames enough for the plugged pad to be seen open while the game plays.
        "--window --frames 300",
        "env DISPLAY=" + x.Display() + " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 T4_TEST_PAD=" + c.presses,
        T4_PAD_PROGRAM);
    EXPECT_EQ(status, 0) << "the question did not answer the pad: " << Stderr();
    EXPECT_NE(Stderr().find(t4::platform::Cp932ToUtf8Lossy("既に起動しています。")), std::string::npos)
        << "no question was asked: " << Stderr();
    int runningStatus = -1;
    if (c.takesOver) {
      EXPECT_NE(Stderr().find("pad: the pads plugged in and out later were taken"), std::string::npos)
          << "the game did not take the pads plugged in and out during the question: " << Stderr();
      ASSERT_TRUE(Ended(60, runningStatus)) << "Yes did not close the running copy";
      EXPECT_TRUE(WIFEXITED(runningStatus) && WEXITSTATUS(runningStatus) == 0) << runningStatus;
    } else {
      // Asked whether it still runs by waiting: a copy that ended stays a zombie until it is
      // waited for, and a signal of 0 still finds that.
      const pid_t ended = waitpid(m_running, &runningStatus, WNOHANG);
      EXPECT_EQ(ended, 0) << "No closed the running copy";
      if (ended == m_running) {
        m_running = 0;
      } else {
        kill(m_running, SIGTERM);
        ASSERT_TRUE(Ended(60, runningStatus)) << "the running copy did not end on SIGTERM";
      }
    }
  }
}

}  // namespace
