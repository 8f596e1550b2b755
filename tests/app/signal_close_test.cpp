// A copy asked to close, by an interrupt or by a second copy's request, closes in order and writes
// its saves; a closed stderr does not cut its close short; and once it has closed, an interrupt
// ends it at once, whatever it then waits for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/instance_lock.h"
#include "program_runner.h"
#include "support/owned_child.h"
#include "support/patience.h"
#include "support/real_time.h"

namespace t4::test {
namespace {

class SignalClose : public ProgramRun {
 protected:
  void TearDown() override {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_err >= 0) close(m_err);
  }
  // Starts the program headless in the background with its stderr on a pipe, kept in m_err. A
  // full pipe holds the program in its first write there; a pipe without a reader makes every
  // write there fail.
  enum class Err { Read, Full, NoReader };
  void Start(const std::vector<std::string>& options, Err err) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    if (err == Err::Full) FillPipe(fds[1]);
    m_pid = StartHeadless(T4_PROGRAM, options, project.Path().string(), fds[1]);
    ASSERT_GE(m_pid, 0);
    close(fds[1]);
    m_err = fds[0];
    m_held = err == Err::Full;
    if (err == Err::NoReader) {
      close(m_err);
      m_err = -1;
    } else if (err == Err::Read) {
      fcntl(m_err, F_SETFL, O_NONBLOCK);
    }
  }
  // The program's status as a shell shows it (128 + the signal that ended it), or -1 when it has
  // not ended within `seconds` (stretched); it is then killed.
  int Finish(int seconds) {
    int status = 0;
    const bool ended = WaitFor(seconds, 1, [&] {
      Drain();
      return waitpid(m_pid, &status, WNOHANG) == m_pid;
    });
    if (!ended) return -1;
    m_pid = 0;
    Drain();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Reads what the program said, unless its stderr is to stay full.
  void Drain() {
    char buffer[4096];
    if (m_err < 0 || m_held) return;
    for (ssize_t n; (n = read(m_err, buffer, sizeof(buffer))) > 0;) m_said.append(buffer, static_cast<size_t>(n));
  }
  // The process id the running copy published in its lock: it takes close requests from then on.
  bool WaitNamed() {
    return WaitFor(60, 1, [&] {
      return t4::platform::InstanceLock("ゲーム", t4::platform::SystemPath(project.Path().string()))
                 .RunningProcessId() == m_pid;
    });
  }
  pid_t m_pid = 0;
  int m_err = -1;
  bool m_held = false;
  std::string m_said;
};

TEST_F(SignalClose, AStoppedAndContinuedCopyEndsOnTerminate) {
  const std::string dir = project.Path().string();
  // Ten rounds (a lost signal showed in about one round of ten): start a headless copy without a
  // frame limit, wait until it has published its process id, stop it, continue it and at once ask
  // it to terminate. Each copy gets 30 seconds before it is killed, and 20 to publish its id (both
  // stretched at a lower priority); the script prints the exit status of each round. The time
  // limit ends with the script and the copy with its time limit (setpriv), so that none is left
  // running when the test ends first.
  const std::string script =
      "p=$1; d=$2; s=" + std::to_string(Patience()) +
      "; "
      // A step of a wait with a deadline of 20 s (stretched), counted from the round's start.
      "wait_step() { n=$((n + 1)); [ $n -le $((2000 * s)) ] && sleep 0.01; }; "
      "for round in $(seq 10); do "
      "  n=0; "
      "  setpriv --pdeathsig KILL timeout -s KILL $((30 * s)) setpriv --pdeathsig KILL \"$p\" --headless \"$d\" > "
      "/dev/null 2>> \"$d/stderr.txt\" & pid=$!; "
      "  for i in $(seq $((400 * s))); do [ -n \"$(cat \"$d\"/tarnwick4-*.lock 2> /dev/null)\" ] && break; sleep 0.05; "
      "done; "
      "  child=$(cat \"$d\"/tarnwick4-*.lock 2> /dev/null); "
      // Stopped while it plays, and continued once the stop has taken hold.
      "  until grep -qx \"t4 game\" /proc/$child/task/*/comm 2> /dev/null; do "
      "    wait_step || { echo \"round $round: the copy never played\"; break; }; done; "
      "  kill -STOP $child; "
      "  until [ \"$(sed \"s/.*) //\" /proc/$child/stat 2> /dev/null | cut -c1)\" = T ]; do "
      "    wait_step || { echo \"round $round: the copy did not stop\"; break; }; done; "
      "  kill -CONT $child; t=$(date +%s%N); kill -TERM $child; "
      "  wait $pid; echo \"$? $((($(date +%s%N) - t) / 1000000))\"; "
      // A killed copy leaves its process id behind; the next round must not read it.
      "  rm -f \"$d\"/tarnwick4-*.lock; "
      "done";
  const std::string command = "TARNWICK4_LOCK_DIR='" + dir + "' sh -c '" + script + "' sh '" T4_PROGRAM "' '" + dir +
                              "' > '" + dir + "/rounds.txt' 2>&1";
  ASSERT_EQ(RunShell(command, 600 * Patience()), 0);
  // Each round's status and the milliseconds from the termination to the end. At a lower priority
  // a starved close may outlast the interrupt's own ten seconds: such a round is not tested.
  // (The shell's word on a round ended by a signal, "Terminated", stands on a line of its own.)
  std::istringstream rounds(Read("rounds.txt"));
  int tested = 0;
  int outlasted = 0;
  for (std::string line; std::getline(rounds, line);) {
    // A wait of the script that ran out names its round.
    if (line.rfind("round ", 0) == 0) ADD_FAILURE() << line;
    int status = -1;
    int ms = 0;
    if (!(std::istringstream(line) >> status >> ms)) continue;
    if (status == 128 + SIGTERM && Patience() > 1 && ms >= INTERRUPT_END_MS) {
      ++outlasted;
      continue;
    }
    EXPECT_EQ(status, 0) << "ended " << ms << " ms after the termination\n" << Stderr();
    ++tested;
  }
  EXPECT_EQ(tested + outlasted, 10) << Read("rounds.txt");
  if (tested == 0)
    GTEST_SKIP() << "at this priority (nice " << getpriority(PRIO_PROCESS, 0)
                 << ") every close outlasted the interrupt's own ten seconds";
}

TEST_F(SignalClose, EveryWayOfAskingClosesInOrderAndWritesTheSaves) {
  // A second copy's request has no time limit; an interrupt ends the program by itself ten seconds
  // later, which a starved machine at a lower priority may reach before an orderly close: only
  // there such an end is not counted as a failure, and a case that ended so is not tested.
  struct Case {
    const char* what;
    int sig;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM},
      {"a hang-up (the terminal closed)", SIGHUP},
      {"a second copy's request", t4::platform::CLOSE_REQUEST_SIGNAL},
  };
  std::string untested;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(project.Path() / "user_data" / "Window.dat");
    Start({}, Err::Read);
    ASSERT_TRUE(WaitNamed()) << "the copy named itself in no lock\n" << m_said;
    ASSERT_TRUE(WaitFor(60, 1, [&] { return GameThreadRuns(m_pid); })) << "the game never played\n" << m_said;
    const long long asked = NowMs();
    ASSERT_EQ(kill(m_pid, c.sig), 0);
    const int status = Finish(60);
    if (status == 128 + c.sig && c.sig != t4::platform::CLOSE_REQUEST_SIGNAL && Patience() > 1 &&
        NowMs() - asked >= INTERRUPT_END_MS) {
      untested += std::string(" ") + c.what + ";";
      continue;
    }
    EXPECT_EQ(status, 0) << m_said;
    EXPECT_TRUE(std::filesystem::exists(project.Path() / "user_data" / "Window.dat")) << "the close wrote no save";
  }
  if (!untested.empty())
    GTEST_SKIP() << "at this priority (nice " << getpriority(PRIO_PROCESS, 0)
                 << ") the close outlasted the interrupt's own ten seconds for:" << untested;
}

TEST_F(SignalClose, AStderrWithoutAReaderDoesNotCutTheCloseShort) {
  // stderr piped into a program that has ended, and a save that fails at the close (a folder
  // stands at its name): the failure is written to the log, and the close goes on to its end.
  std::filesystem::remove(project.Path() / "user_data" / "Window.dat");
  std::filesystem::create_directory(project.Path() / "user_data" / "Window.dat");
  Start({"--frames", "30"}, Err::NoReader);
  EXPECT_EQ(Finish(60), 0);
  EXPECT_NE(Log().find("user_data\\Window.dat の書き込みに失敗しました"), std::string::npos) << Log();
}

TEST_F(SignalClose, AnInterruptAfterTheCloseEndsTheProgramAtOnce) {
  // Closed by a second copy's request, which sets no time limit, the program gives up its lock and
  // then stands in a write to a full stderr: the failed screenshot's line. An interrupt there ends
  // it at once, long before the ten seconds an interrupt during the close would leave it.
  std::filesystem::create_directory(project.Path() / "shot.png");
  Start({"--screenshot", (project.Path() / "shot.png").string()}, Err::Full);
  ASSERT_TRUE(WaitNamed()) << "the copy named itself in no lock";
  ASSERT_EQ(kill(m_pid, t4::platform::CLOSE_REQUEST_SIGNAL), 0);
  t4::platform::InstanceLock lock("ゲーム", t4::platform::SystemPath(project.Path().string()));
  ASSERT_TRUE(WaitFor(60, 1, [&] { return waitpid(m_pid, nullptr, WNOHANG) == 0 && StandsInStderrWrite(m_pid); }))
      << "the copy did not stand in its write after its close";
  ASSERT_TRUE(lock.TryAcquire()) << "the copy stands in a write before it gave up its lock";
  const long long interrupted = NowMs();
  ASSERT_EQ(kill(m_pid, SIGTERM), 0);
  EXPECT_EQ(Finish(60), 128 + SIGTERM);
  EXPECT_LT(NowMs() - interrupted, INTERRUPT_END_MS) << "the interrupt waited for the write";
}

}  // namespace
}  // namespace t4::test
