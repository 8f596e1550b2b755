// A close that arrives while the program is still loading at start-up ends it quietly and in
// order: the loading frame is let finish before anything it uses is released.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/instance_lock.h"
#include "program_runner.h"
#include "support/owned_child.h"
#include "support/patience.h"
#include "support/real_time.h"
#include "support/temp_dir.h"
#include "support/usable_cores.h"

using t4::test::ProgramRun;

namespace {

class StartupClose : public ProgramRun {
 protected:
  void TearDown() override {
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_err >= 0) close(m_err);
  }
  // Starts the program headless in the background. Its stderr is a pipe filled to the brim, so
  // that the program stands still in its first line there until ReadStderr reads the filling.
  void Start(const std::string& screenshot) { StartWith({"--frames", "100000", "--screenshot", screenshot}); }
  // The same with other arguments before the game folder.
  void StartWith(const std::vector<std::string>& args) {
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    m_filling += t4::test::FillPipe(err[1]);
    m_pid = t4::test::StartHeadless(T4_PROGRAM, args, project.Path().string(), err[1]);
    ASSERT_GE(m_pid, 0);
    close(err[1]);
    m_err = err[0];
    fcntl(m_err, F_SETFL, O_NONBLOCK);
  }
  // Reads what the program wrote to stderr once it has ended, without the filling.
  std::string ReadStderr() {
    std::string all;
    char buffer[65536];
    WaitFor(60, [&] {
      ssize_t n;
      while ((n = read(m_err, buffer, sizeof(buffer))) > 0) all.append(buffer, static_cast<size_t>(n));
      return n == 0;  // the program has closed its end
    });
    return all.substr(std::min(all.size(), m_filling));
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
    const int status = FinishStatus(seconds);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The status as waitpid gives it, or -1 when the program has not ended within `seconds`.
  int FinishStatus(int seconds) {
    int status = 0;
    const bool ended = WaitFor(seconds, [&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; });
    if (!ended) return -1;
    m_pid = 0;
    return status;
  }
  pid_t m_pid = 0;
  int m_err = -1;
  size_t m_filling = 0;
};

// The process the single-instance lock in `dir` names, 0 when it names none. A copy publishes its
// id there before start-up, and clears it once the game has closed and let go of what it held:
// a copy that the signal ended before then leaves its id behind.
pid_t LockHolder(const std::string& dir) {
  return t4::platform::InstanceLock("ゲーム", t4::platform::SystemPath(dir)).RunningProcessId();
}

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

TEST_F(StartupClose, ATerminationDuringTheTitlesLoadingEndsQuietlyAndInOrder) {
  WriteLargeBitmap((project.Path() / "bmp" / "Title.bmp").string(), 4096, 2048);
  // A folder at the screenshot's name makes the program say so on stderr after its release, and
  // there it stands still (see Start), so that whatever the loading thread still does meets
  // released objects.
  // The demo folder may hold the log of an earlier run; only this run's log may say the device is up.
  std::filesystem::remove(project.Path() / "Report_Game.txt");
  const std::string shot = (project.Path() / "shot.png").string();
  std::filesystem::create_directory(shot);
  Start(shot);
  // The drawing device is up and reported: start-up is past showing its window and loading.
  ASSERT_TRUE(WaitFor(60, [&] { return Log().find("TextureMaxSize") != std::string::npos; })) << Log();
  const pid_t pid = m_pid;
  ASSERT_EQ(LockHolder(project.Str()), pid) << "the program did not name itself in its lock";
  const int64_t terminated = t4::test::NowMs();
  ASSERT_EQ(kill(m_pid, SIGTERM), 0);
  // Time for the close and for the loading to go on; a program that breaks down ends here. Five
  // seconds at any priority: the program stands in its write to stderr meanwhile, where the
  // interrupt's own ten seconds would end a program waited for longer.
  for (const int64_t end = terminated + 5000; !Ended() && t4::test::NowMs() < end;) t4::test::SleepMs(10);
  const std::string said = ReadStderr();
  const int status = FinishStatus(60);
  // At a lower priority beside busy processes the close can outlast the ten seconds after which
  // the interrupt ends the program by itself: that end judges nothing, but only once the program
  // has shown that the close went through the loading and the release (it gave up its lock). An
  // end by the signal before them is a termination the program did not handle.
  if (status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM &&
      t4::test::NowMs() - terminated >= t4::test::INTERRUPT_END_MS) {
    ASSERT_NE(LockHolder(project.Str()), pid)
        << "the program had not let go of the game when its own ten seconds after the interrupt ended it\n"
        << said << Log();
    if (t4::test::Patience() > 1)
      GTEST_SKIP() << "the close let go of the game, but outlasted the program's own ten seconds after the "
                      "interrupt at this priority";
  }
  // The screenshot's failure is the only failure.
  EXPECT_EQ(status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << said << Log();
  // No error box and no load failure: stderr gets every box.
  EXPECT_EQ(said, "tarnwick4: no screenshot written to " + shot + ": a folder stands at that name\n") << Log();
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

// An interrupt, a hang-up or a second copy's request while the system report measures the
// processor clock, the program's first second, closes it in order as later ones do: its own status
// and the whole system report in the log.
TEST_F(StartupClose, AnInterruptDuringTheFirstSecondEndsInOrder) {
  const std::pair<const char*, int> cases[] = {
      {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"a second copy's request", t4::platform::CLOSE_REQUEST_SIGNAL}};
  for (const auto& [what, sig] : cases) {
    SCOPED_TRACE(what);
    std::filesystem::remove(project.Path() / "Report_Game.txt");
    StartWith({"--test-play", "data/stg4/demo1-1.stg4"});
    // The report log's first line comes right before the system report.
    ASSERT_TRUE(WaitFor(60, [&] { return Log().find("App : ver") != std::string::npos; })) << Log();
    ASSERT_EQ(kill(m_pid, sig), 0);
    const int status = FinishStatus(60);
    ASSERT_NE(status, -1) << "the program still runs a minute after the signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << Log();
    EXPECT_NE(Log().find("\r\nCPU : "), std::string::npos) << Log();
    EXPECT_EQ(ReadStderr(), "");
    close(m_err);
    m_err = -1;
    m_filling = 0;
  }
}

// Forty terminations at moments spread over the start of a test play, from the report log's first
// line (the system report) and from the drawing device's report (the pictures, the fonts, the
// sound, then the stage's load and the game thread's first frames): each closes the program in
// order, whatever it stood in. As many rounds run at once as there are cores this test may use,
// each in a copy of its own; under the thread sanitizer, whose programs run many times slower,
// every fifth moment. A round that the program's own ten seconds after the termination ended (a
// busy machine can starve a close that long) judged nothing, and runs again, a few times at most;
// only a copy that had let go of the game first shows that it had stopped what it stood in.
TEST_F(StartupClose, ATerminationAtAnyMomentOfATestPlaysStartEndsInOrder) {
#if defined(__SANITIZE_THREAD__)
  constexpr int STRIDE = 5;
#else
  constexpr int STRIDE = 1;
#endif
  constexpr int TRIES = 3;
  struct Round {
    std::string anchor;  // the report log's text the moment counts from
    int offsetMs = 0;
    int tries = 0;
    pid_t pid = 0;
    int64_t anchorSeenMs = -1;
    int64_t signalledAtMs = -1;
    bool named = false;  // this try's copy was seen named in its lock
    bool letGo = false;  // a try that the program's own ten seconds ended had cleared its lock first
  };
  std::vector<Round> rounds;
  for (int i = 0; i < 40; i += STRIDE) {
    // Half over the first three seconds from the first line, half closer together from the
    // device's report over what start-up still does then.
    Round r;
    r.anchor = i % 2 == 0 ? "App : ver" : "TextureMaxSize";
    r.offsetMs = i % 2 == 0 ? (i / 2) * 150 : (i / 2) * 40;
    rounds.push_back(r);
  }
  const int slots = std::clamp(t4::test::UsableCores(), 1, 8);
  std::vector<std::unique_ptr<t4::test::TempDir>> copies;
  std::vector<int> roundIn(slots, -1);
  for (int k = 0; k < slots; ++k) {
    copies.push_back(std::make_unique<t4::test::TempDir>());
    std::filesystem::copy(T4_DEMO_DIR, copies.back()->Path(), std::filesystem::copy_options::recursive);
  }
  auto start = [&](int k, Round& r) {
    const std::string dir = copies[k]->Str();
    const std::string err = dir + "/stderr.txt";
    std::filesystem::remove(copies[k]->Path() / "Report_Game.txt");
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    r.pid = errFd < 0 ? -1 : t4::test::StartHeadless(T4_PROGRAM, {"--test-play", "data/stg4/demo1-1.stg4"}, dir, errFd);
    if (errFd >= 0) close(errFd);
    r.anchorSeenMs = -1;
    r.signalledAtMs = -1;
    r.named = false;
    ++r.tries;
  };
  std::string failures;
  std::string unjudged;
  // Each round ends within a minute of its start (stretched at a lower priority), else it is
  // killed and counted as still running.
  const int64_t limitMs = 60000LL * t4::test::Patience();
  std::deque<int> waiting;
  for (int i = 0; i < static_cast<int>(rounds.size()); ++i) waiting.push_back(i);
  std::vector<int64_t> startedAt(slots, 0);
  for (int running = 0; !waiting.empty() || running > 0;) {
    for (int k = 0; k < slots; ++k) {
      if (roundIn[k] < 0) {
        if (waiting.empty()) continue;
        roundIn[k] = waiting.front();
        waiting.pop_front();
        start(k, rounds[roundIn[k]]);
        ASSERT_GT(rounds[roundIn[k]].pid, 0);
        startedAt[k] = t4::test::NowMs();
        ++running;
      }
      Round& r = rounds[roundIn[k]];
      int status = 0;
      const bool ended = waitpid(r.pid, &status, WNOHANG) == r.pid;
      // Read after the end is seen, so that an end is never dated before it came.
      const int64_t now = t4::test::NowMs();
      if (!ended && now - startedAt[k] < limitMs) {
        r.named = r.named || LockHolder(copies[k]->Str()) == r.pid;
        if (r.anchorSeenMs < 0 &&
            t4::test::ReadFile(copies[k]->Path() / "Report_Game.txt").find(r.anchor) != std::string::npos)
          r.anchorSeenMs = now;
        if (r.anchorSeenMs >= 0 && r.signalledAtMs < 0 && now >= r.anchorSeenMs + r.offsetMs) {
          kill(r.pid, SIGTERM);
          r.signalledAtMs = now;
        }
        continue;
      }
      const std::string what = "round " + std::to_string(roundIn[k]) + " (" + std::to_string(r.offsetMs) +
                               " ms after \"" + r.anchor + "\"): ";
      // The start of what it said is enough to tell a sanitizer's report or a box.
      const std::string said = t4::test::ReadFile(copies[k]->Path() / "stderr.txt").substr(0, 400);
      if (!ended) {
        kill(r.pid, SIGKILL);
        waitpid(r.pid, nullptr, 0);
        failures += what + "still running a minute after it started\n";
      } else if (r.signalledAtMs < 0) {
        failures += what + "ended before its moment, status " + std::to_string(status) + "\n" + said;
      } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM &&
                 now - r.signalledAtMs >= t4::test::INTERRUPT_END_MS) {
        // The program's own end, ten seconds after the termination. A copy that had let go of the
        // game (cleared its lock) closed in order and was starved after; one that still held it
        // may have been starved too, or may never have stopped what it stood in: either way the
        // round runs again. A round none of whose tries closed judged nothing, which only a lower
        // priority excuses, and only when a try shows that the program had stopped.
        r.letGo = r.letGo || (r.named && LockHolder(copies[k]->Str()) != r.pid);
        if (r.tries < TRIES)
          waiting.push_back(roundIn[k]);
        else if (t4::test::Patience() > 1 && r.letGo)
          unjudged += " " + std::to_string(roundIn[k]) + ";";
        else
          failures += what + "each of its " + std::to_string(TRIES) +
                      " tries ended by the program's own ten seconds after the termination" +
                      (r.letGo ? "" : ", none having let go of the game (its lock still named it)") + "\n" + said;
      } else if (WIFSIGNALED(status)) {
        // Before the ten seconds, the termination was not handled: a handler installed late, or
        // one that did not close.
        failures += what + "ended by signal " + std::to_string(WTERMSIG(status)) + " after " +
                    std::to_string(now - r.signalledAtMs) + " ms\n" + said;
      } else if (WEXITSTATUS(status) != 0 || !said.empty()) {
        // A sanitizer's report ends the program with a status of its own; a box would be echoed
        // on stderr.
        failures += what + "status " + std::to_string(WEXITSTATUS(status)) + "\n" + said;
      }
      r.pid = 0;
      roundIn[k] = -1;
      --running;
    }
    t4::test::SleepMs(2);
  }
  EXPECT_EQ(failures, "");
  if (!unjudged.empty() && failures.empty())
    GTEST_SKIP() << "at this priority every try of these rounds outlasted the program's own ten seconds after the "
                    "termination:"
                 << unjudged;
}

// A termination that the game cannot serve, its window thread standing in a write to stderr that
// nobody reads (the echo of a start-up error box), ends the program by that signal in its time.
TEST_F(StartupClose, ATerminationWhileTheProgramStandsInAWriteEndsItByTheSignal) {
  std::filesystem::remove(project.Path() / "bmp" / "plt" / "Palette.bmp");
  std::filesystem::remove(project.Path() / "Report_Game.txt");
  StartWith({"--frames", "100000"});
  // The close signal is handled from here on; the palette's error box comes next.
  ASSERT_TRUE(WaitFor(60, [&] { return Log().find("TextureMaxSize") != std::string::npos; })) << Log();
  ASSERT_EQ(kill(m_pid, SIGTERM), 0);
  const int status = FinishStatus(60);
  ASSERT_NE(status, -1) << "the program still runs a minute after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

}  // namespace
