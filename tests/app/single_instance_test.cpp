// Single instance at start-up: a lock that cannot be made (or a link or a pipe planted at its
// path) stops the start with a reason and a box and destroys nothing, a stopped copy is not asked
// and plays on once continued, a process that is not a copy is never signalled, a running copy
// that named no process is not joined by a second one, a copy that crashed is replaced without a
// word to anyone else, and copies that all take over leave exactly one playing.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/text_codec.h"
#include "platform/window/instance_lock.h"
#include "program_runner.h"
#include "support/owned_child.h"
#include "support/patience.h"
#include "support/real_time.h"

using t4::test::ProgramRun;

namespace {

class SingleInstance : public ProgramRun {
 protected:
  // A box's text as its echo on stderr has it.
  static std::string Echoed(const char* text) { return t4::platform::Cp932ToUtf8Lossy(text); }
  // A copy of the program started headless in the background (it answers Yes to every box). Its
  // stderr is a pipe; a held copy's pipe is filled to the brim, so that the copy stands still in
  // its first write there, the echo of its first box, until Release reads the filling.
  struct Copy {
    pid_t pid = 0;
    int err = -1;
    size_t filling = 0;
    int status = -1;
    std::string output;
  };
  void TearDown() override {
    for (const std::unique_ptr<Copy>& c : m_copies) {
      if (c->pid > 0) {
        kill(c->pid, SIGKILL);
        waitpid(c->pid, nullptr, 0);
      }
      if (c->err >= 0) close(c->err);
    }
  }
  // The status of a copy that was to be traced and may not be.
  static constexpr int CANNOT_TRACE = 126;
  // A traced copy stops at once, to be run on by RunToPublishedId.
  Copy& Start(const std::vector<std::string>& options, bool held, bool traced = false) {
    auto copy = std::make_unique<Copy>();
    int err[2];
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    if (held) copy->filling = t4::test::FillPipe(err[1]);
    const auto traceMe = [] {
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(CANNOT_TRACE);
    };
    copy->pid = t4::test::StartHeadless(m_program, options, project.Path().string(), err[1],
                                        {{"TARNWICK4_ANSWERS", "yes"}}, traced ? +traceMe : nullptr);
    close(err[1]);
    copy->err = err[0];
    if (!held) fcntl(copy->err, F_SETFL, O_NONBLOCK);
    m_copies.push_back(std::move(copy));
    return *m_copies.back();
  }
  // Waits until each copy stands at its question. Where /proc shows nothing of one, the wait
  // ends at once and says so.
  static ::testing::AssertionResult WaitHeld(const std::vector<Copy*>& copies) {
    Copy* standing = nullptr;
    std::string seen;
    WaitFor(60, [&] {
      for (Copy* c : copies) {
        standing = c;
        if (!t4::test::StandsInStderrWrite(c->pid, &seen)) return seen.empty();
      }
      standing = nullptr;
      return true;
    });
    if (!standing) return ::testing::AssertionSuccess();
    const pid_t pid = standing->pid;
    // What it said after the filling; a read of a held copy's pipe must not wait for more.
    fcntl(standing->err, F_SETFL, O_NONBLOCK);
    Alive(*standing);
    return ::testing::AssertionFailure() << "copy " << pid << " did not stop at its question; /proc shows "
                                         << (seen.empty() ? "neither its system call nor its wait channel" : seen)
                                         << "\n"
                                         << standing->output.substr(
                                                std::min(standing->filling, standing->output.size()));
  }
  static void Release(Copy& c) {
    std::string filling(c.filling, '\0');
    for (size_t got = 0; got < c.filling;) {
      const ssize_t n = read(c.err, filling.data() + got, c.filling - got);
      ASSERT_GT(n, 0);
      got += static_cast<size_t>(n);
    }
    fcntl(c.err, F_SETFL, O_NONBLOCK);
  }
  static void Drain(Copy& c) {
    char buffer[4096];
    for (ssize_t n; (n = read(c.err, buffer, sizeof(buffer))) > 0;) c.output.append(buffer, static_cast<size_t>(n));
  }
  static bool Alive(Copy& c) {
    Drain(c);
    if (c.pid <= 0) return false;
    int status = 0;
    if (waitpid(c.pid, &status, WNOHANG) != c.pid) return true;
    c.pid = 0;
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Drain(c);
    return false;
  }
  // Every millisecond: a copy is to be caught between two of its steps.
  template <typename F>
  static bool WaitFor(int seconds, F done) {
    return t4::test::WaitFor(seconds, 1, done);
  }
  // The exit status, or -1 when the copy did not exit by itself within `seconds`.
  static int Finish(Copy& c, int seconds) {
    WaitFor(seconds, [&] { return !Alive(c); });
    return c.status;
  }
  // Runs a traced copy until its main thread has written its process id into the lock, and leaves
  // it stopped right there. Empty when it stands there, CANNOT_TRACE_TEXT when this system does not
  // let a copy be followed, otherwise what went wrong. The copy gets a minute (stretched at a lower
  // priority) to come there.
  static std::string RunToPublishedId(pid_t pid) {
    auto seconds = [] {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      return now.tv_sec;
    };
    const time_t deadline = seconds() + 60 * t4::test::Patience();
    int status = 0;
    // Whether the copy stopped or ended before the deadline.
    auto stopped = [&] {
      for (;;) {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got != 0) return got == pid;
        if (seconds() > deadline) return false;
        usleep(20);
      }
    };
    if (!stopped()) return "the copy did not start";
    if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_TRACE) return CANNOT_TRACE_TEXT;
    if (!WIFSTOPPED(status)) return "the copy ended at once";
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    const std::string id = std::to_string(pid) + "\n";
    bool writingId = false;
    for (int pass = 0;;) {
      if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass) != 0) return "the copy cannot be run on";
      if (!stopped()) return "the copy did not publish its id within a minute";
      if (!WIFSTOPPED(status)) return "the copy ended before it published its id";
      pass = 0;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        // A signal for the copy goes on to it; an event (the copy starting itself anew) is none.
        if (status >> 16 == 0) pass = WSTOPSIG(status);
        continue;
      }
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof(info), &info) <= 0) return CANNOT_TRACE_TEXT;
      if (info.op == PTRACE_SYSCALL_INFO_EXIT && writingId) return "";
      writingId = false;
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_pwrite64 && info.entry.args[2] == id.size() &&
          info.entry.args[3] == 0) {
        std::string text(id.size(), '\0');
        iovec local = {text.data(), text.size()};
        iovec remote = {reinterpret_cast<void*>(info.entry.args[1]), text.size()};
        writingId = process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(text.size()) && text == id;
      }
    }
  }
  static constexpr const char* CANNOT_TRACE_TEXT = "this system does not let a copy be followed";
  // Whether `sig` waits to be taken by one of the process's threads.
  static bool Pending(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    }
    return false;
  }
  // How often the process's main thread has waited so far.
  static long Waits(pid_t pid) { return t4::test::Waits(pid, pid); }
  // The close signal watcher of a running copy, and how often it has waited so far. Until an
  // interrupt comes it waits with no time limit, and only a signal sent to the process wakes it:
  // a close request, which it serves before it waits again, or any other (a stop), so a test sends
  // none between finding it and the request.
  struct Watcher {
    pid_t pid = 0;
    pid_t tid = 0;
    long waits = -1;
    // Whether a request came since it was found, and it has served it.
    bool Served() const { return t4::test::Waits(pid, tid) > waits; }
  };
  // Counted once it is seen asleep: the wake-up of a signal sent before (the stop of another
  // thread) is then in the count, and cannot pass for a request served.
  static Watcher FindWatcher(pid_t pid) {
    Watcher w{pid, t4::test::ThreadNamed(pid, "t4 signals")};
    if (w.tid > 0 && WaitFor(60, [&] { return State(pid, w.tid) == 'S'; })) w.waits = t4::test::Waits(pid, w.tid);
    return w;
  }
  // The state letter /proc shows of the process, or of its thread `tid` ('T' when stopped, 'S'
  // when it waits).
  static char State(pid_t pid, pid_t tid = 0) {
    std::string stat;
    std::getline(
        std::ifstream("/proc/" + std::to_string(pid) + (tid > 0 ? "/task/" + std::to_string(tid) : "") + "/stat"),
        stat);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
  }
  int Named() {
    return t4::platform::InstanceLock("ゲーム", t4::platform::SystemPath(project.Path().string())).RunningProcessId();
  }
  // The program file the copies are started from.
  std::string m_program = T4_PROGRAM;
  std::vector<std::unique_ptr<Copy>> m_copies;
};

TEST_F(SingleInstance, LockThatCannotBeMadeStopsTheStart) {
  // A file of the player's that something planted at the lock path leads to.
  const std::string precious = "the player's own file, 28 b\n";
  const std::string target = (project.Path() / "precious.txt").string();
  const std::string lockPath =
      t4::platform::InstanceLock("ゲーム", t4::platform::SystemPath(project.Path().string())).Path();
  // Named in a spelling Shift-JIS lacks: the log line, its echo and the box show a "?" for each
  // character it cannot spell, never a neighbouring one.
  const std::string inTheWay = reinterpret_cast<const char*>(u8"in-the-way〜é");
  std::ofstream(project.Path() / inTheWay) << "x";
  struct Case {
    const char* what;
    std::string env;
    std::function<void()> plant;
    const char* said;  // why, as the line says it
  };
  const Case cases[] = {
      {"a file where the lock folder should be",
       "env TARNWICK4_LOCK_DIR='" + (project.Path() / inTheWay).string() + "/x'", [] {}, ""},
      {"a symbolic link at the lock path", "", [&] { ASSERT_EQ(symlink(target.c_str(), lockPath.c_str()), 0); },
       "(it is a symbolic link)"},
      {"a pipe at the lock path", "", [&] { ASSERT_EQ(mkfifo(lockPath.c_str(), 0600), 0); }, "(it is a pipe)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(lockPath);
    std::ofstream(target, std::ios::trunc) << precious;
    c.plant();
    EXPECT_EQ(Run("--headless --frames 5", c.env), 1);
    EXPECT_NE(Stderr().find("cannot create the single-instance lock"), std::string::npos) << Stderr();
    EXPECT_NE(Stderr().find(c.said), std::string::npos) << Stderr();
    EXPECT_NE(Log().find("cannot create the single-instance lock"), std::string::npos) << Log();
    if (!c.env.empty()) {
      EXPECT_NE(Stderr().find("in-the-way?\?/x"), std::string::npos) << Stderr();
    }
    // The box a player who started the game from a menu sees.
    EXPECT_NE(Stderr().find(Echoed("二重起動: 二重起動の確認に使うファイルを作成できませんでした。")),
              std::string::npos)
        << Stderr();
    EXPECT_EQ(Read("precious.txt"), precious);
  }
}

TEST_F(SingleInstance, ARuntimeFolderThatCannotHoldTheLockIsNamedInTheLog) {
  // A runtime folder that does not exist gives way to the player's own state folder, made for the
  // player alone, and without a home to /tmp; it is named in a spelling Shift-JIS lacks, which the
  // log shows with a "?" for each character it cannot spell. "no" keeps this copy from asking one
  // that holds the lock in /tmp to close.
  const std::string runtime = (project.Path() / reinterpret_cast<const char*>(u8"gone〜é")).string();
  const std::string home = (project.Path() / "home").string();
  struct Case {
    const char* what;
    std::string env;
    std::string folder;
  };
  const Case cases[] = {
      {"a home", "HOME='" + home + "' XDG_STATE_HOME=", home + "/.local/state/tarnwick4"},
      {"a state folder named", "XDG_STATE_HOME='" + home + "/state'", home + "/state/tarnwick4"},
      {"no home", "-u HOME -u XDG_STATE_HOME", "/tmp"},
      {"a state folder others may write to", "XDG_STATE_HOME='" + home + "/open'", "/tmp"},
  };
  std::filesystem::create_directories(home + "/open/tarnwick4");
  ASSERT_EQ(chmod((home + "/open/tarnwick4").c_str(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run("--headless --frames 5",
                  "env -u TARNWICK4_LOCK_DIR " + c.env + " TARNWICK4_ANSWERS=no XDG_RUNTIME_DIR='" + runtime + "'"),
              0)
        << Stderr();
    EXPECT_NE(Log().find("the single-instance lock is kept in " + c.folder + "/tarnwick4-"), std::string::npos)
        << Log();
    EXPECT_NE(Log().find(": the folder " + project.Path().string() + "/gone?\? cannot hold it"), std::string::npos)
        << Log();
    struct stat st {};
    if (c.folder != "/tmp") {
      ASSERT_EQ(stat(c.folder.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u) << "other users may reach the lock's folder";
    }
  }
}

TEST_F(SingleInstance, WhatStandsAtTheLocksNameInASharedFolderDoesNotStopTheStart) {
  // A folder every local user may write to, as /tmp: whatever another user put at the lock's
  // name is said as what it is, and the player plays.
  const std::filesystem::path shared = project.Path() / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string lockPath = t4::platform::InstanceLock("ゲーム", t4::platform::SystemPath(shared.string())).Path();
  struct Case {
    const char* what;
    const char* said;
    std::function<void()> plant;
    bool onlyAsRoot;  // only root can give a file to another user
  };
  const Case cases[] = {
      {"another user's plain file", "it belongs to another user",
       [&] {
         std::ofstream(lockPath) << "4242\n";
         ASSERT_EQ(chown(lockPath.c_str(), 65534, 65534), 0);
       },
       true},
      {"a symbolic link", "it is a symbolic link",
       [&] { ASSERT_EQ(symlink((project.Path() / "elsewhere").c_str(), lockPath.c_str()), 0); }, false},
      {"a pipe", "it is a pipe", [&] { ASSERT_EQ(mkfifo(lockPath.c_str(), 0666), 0); }, false},
  };
  for (const Case& c : cases) {
    if (c.onlyAsRoot && geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    std::filesystem::remove(lockPath);
    c.plant();
    EXPECT_EQ(Run("--headless --frames 5", "env TARNWICK4_LOCK_DIR='" + shared.string() + "'"), 0) << Stderr();
    const std::string line =
        "the single-instance lock " + lockPath + " cannot be used (" + c.said + "); this copy starts without it";
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
    EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();
    EXPECT_FALSE(std::filesystem::exists(project.Path() / "elsewhere"));
  }
}

TEST_F(SingleInstance, AStoppedCopyIsNotAskedToCloseAndPlaysOnWhenContinued) {
  // A copy stopped and continued later would close on a request made meanwhile, long after the
  // second copy gave up: then none would play.
  Copy& stopped = Start({}, false);
  ASSERT_TRUE(WaitFor(60, [&] { return Named() == stopped.pid; })) << "the first copy named itself in no lock";
  ASSERT_EQ(kill(stopped.pid, SIGSTOP), 0);
  ASSERT_TRUE(WaitFor(60, [&] { return State(stopped.pid) == 'T'; })) << "the copy did not stop";
  EXPECT_EQ(Run("--headless --frames 5", "env TARNWICK4_ANSWERS=yes"), 1);
  EXPECT_NE(Stderr().find("is stopped"), std::string::npos) << Stderr();
  EXPECT_NE(Stderr().find(Echoed("実行中のプログラムと入れ替われませんでした。")), std::string::npos) << Stderr();
  EXPECT_FALSE(Pending(stopped.pid, t4::platform::CLOSE_REQUEST_SIGNAL)) << "the stopped copy was asked to close";
  ASSERT_EQ(kill(stopped.pid, SIGCONT), 0);
  // It plays on, and still closes in order when asked.
  EXPECT_TRUE(Alive(stopped));
  EXPECT_EQ(Named(), stopped.pid);
  // (A copy that ended has no id left: a signal to id 0 would reach this test's whole group.) Asked
  // as a second copy asks, without the interrupt's ten seconds, which a starved machine outlasts.
  if (stopped.pid > 0) kill(stopped.pid, t4::platform::CLOSE_REQUEST_SIGNAL);
  EXPECT_EQ(Finish(stopped, 60), 0) << stopped.output;
}

TEST_F(SingleInstance, ACopyThatTakesLongToCloseIsWaitedForAndReplaced) {
  // The running copy's window thread is held by this test, as a busy machine or a long save would
  // hold it, for longer than the asking copy waits for a copy to be named and asked.
  Copy& slow = Start({}, false, true);
  int status = 0;
  ASSERT_EQ(waitpid(slow.pid, &status, 0), slow.pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_TRACE) GTEST_SKIP() << CANNOT_TRACE_TEXT;
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  ptrace(PTRACE_SETOPTIONS, slow.pid, nullptr, PTRACE_O_EXITKILL);
  // Runs the copy on, passing on the signals it gets, until `done` or its end. A stopped copy is
  // run on only once its stop was seen, so that no stop goes unseen.
  int pass = 0;
  bool running = false;
  auto runUntil = [&](auto done) {
    return WaitFor(60, [&] {
      if (!running) running = ptrace(PTRACE_CONT, slow.pid, nullptr, pass) == 0;
      const pid_t got = waitpid(slow.pid, &status, WNOHANG);
      if (got == slow.pid && WIFSTOPPED(status)) {
        pass = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        running = false;
        return done(true);
      }
      return got == slow.pid || done(false);
    });
  };
  // Playing, so that its close has saves to write.
  ASSERT_TRUE(runUntil([&](bool) { return Named() == slow.pid && t4::test::GameThreadRuns(slow.pid); }))
      << "the copy named itself in no lock, or never played";
  // Its window thread alone stops, held by this test: the signal watcher still takes requests.
  ASSERT_EQ(syscall(SYS_tgkill, slow.pid, slow.pid, SIGSTOP), 0);
  ASSERT_TRUE(runUntil([&](bool stopped) { return stopped && WSTOPSIG(status) == SIGSTOP; }))
      << "the window thread did not stop";
  const Watcher watcher = FindWatcher(slow.pid);
  ASSERT_GT(watcher.waits, 0) << "the copy has no close signal watcher that /proc shows asleep";
  Copy& next = Start({}, false);
  // The asking copy answers Yes to its question and asks; held well past its wait for a copy to
  // be named and asked (5 s), the running copy still has the request in its window's queue.
  ASSERT_TRUE(
      WaitFor(60, [&] { return !Alive(next) || next.output.find(Echoed("既に起動しています")) != std::string::npos; }));
  // It has asked once the running copy has taken a request: it then waits for that copy's end.
  ASSERT_TRUE(WaitFor(60, [&] { return !Alive(next) || watcher.Served(); })) << "the asking copy did not ask\n"
                                                                             << next.output;
  ASSERT_TRUE(Alive(next)) << "the asking copy gave up before it waited for the close\n" << next.output;
  // Its wait to ask, five seconds of real time from its question, is over once as much has passed
  // since it was seen asking. It has looked at the time since then once it has waited twice more
  // (each look at the copy's end waits), and a copy that gave up said so before its next wait.
  const long long asked = t4::test::NowMs();
  // Held past the ten seconds after which an interrupt would end the copy by itself: a second
  // copy's request sets no such limit, and the copy still closes in order and writes its saves.
  std::filesystem::remove(project.Path() / "user_data" / "Window.dat");
  WaitFor(60, [&] { return !Alive(next) || t4::test::NowMs() - asked > 11000; });
  const long waits = Waits(next.pid);
  ASSERT_TRUE(WaitFor(60, [&] { return !Alive(next) || Waits(next.pid) >= waits + 2; }))
      << "the asking copy did not run on\n"
      << next.output;
  EXPECT_TRUE(Alive(next) && next.output.find("did not close") == std::string::npos)
      << "the asking copy gave up on a copy that was closing\n"
      << next.output;
  // The window thread goes on without the stop, and closes.
  ASSERT_EQ(ptrace(PTRACE_DETACH, slow.pid, nullptr, 0), 0);
  EXPECT_EQ(Finish(slow, 60), 0) << slow.output;
  EXPECT_TRUE(std::filesystem::exists(project.Path() / "user_data" / "Window.dat")) << "the close wrote no save";
  EXPECT_TRUE(WaitFor(60, [&] { return Named() == next.pid; })) << "the asking copy did not take the place\n"
                                                                << next.output;
  EXPECT_TRUE(Alive(next)) << next.output;
  if (next.pid > 0) kill(next.pid, t4::platform::CLOSE_REQUEST_SIGNAL);
  EXPECT_EQ(Finish(next, 60), 0) << next.output;
}

TEST_F(SingleInstance, AProcessThatIsNotACopyIsNeverSignalled) {
  // Another program holds the lock (this test) and names a bystander in it.
  const pid_t parent = getpid();
  const pid_t bystander = fork();
  ASSERT_GE(bystander, 0);
  if (bystander == 0) {
    t4::test::EndWithParent(parent);
    execlp("sleep", "sleep", std::to_string(600 * t4::test::Patience()).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitFor(60, [&] {
    char exe[4096] = {};
    return readlink(("/proc/" + std::to_string(bystander) + "/exe").c_str(), exe, sizeof(exe) - 1) > 0 &&
           std::string(exe).find("sleep") != std::string::npos;
  })) << "the bystander did not start";
  t4::platform::InstanceLock held("ゲーム", t4::platform::SystemPath(project.Path().string()));
  ASSERT_TRUE(held.TryAcquire());
  { std::ofstream(held.Path(), std::ios::trunc) << bystander << "\n"; }
  EXPECT_EQ(Run("--headless --frames 5", "env TARNWICK4_ANSWERS=yes"), 1);
  EXPECT_NE(Stderr().find("is not this program"), std::string::npos) << Stderr();
  EXPECT_NE(Stderr().find(Echoed("プログラムの終了に失敗しました。")), std::string::npos) << Stderr();
  EXPECT_EQ(waitpid(bystander, nullptr, WNOHANG), 0) << "the bystander was signalled";
  kill(bystander, SIGKILL);
  waitpid(bystander, nullptr, 0);
}

TEST_F(SingleInstance, ACopyOfTheProgramFileReplacedSinceIsAskedToClose) {
  // The player rebuilds or updates the program while a copy runs: the new file takes the old
  // one's name, and the running copy runs a file that has no name any more.
  const std::filesystem::path program = project.Path() / "bin" / "tarnwick4";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(T4_PROGRAM, program);
  m_program = program.string();
  Copy& old = Start({}, false);
  ASSERT_TRUE(WaitFor(60, [&] { return Named() == old.pid; })) << "the first copy named itself in no lock";
  std::filesystem::copy_file(T4_PROGRAM, program.string() + ".new");
  std::filesystem::rename(program.string() + ".new", program);
  Copy& rebuilt = Start({"--frames", "5"}, false);
  // The new copy plays its frames only once the running one has closed.
  ASSERT_EQ(Finish(rebuilt, 120), 0) << rebuilt.output;
  EXPECT_EQ(Finish(old, 60), 0) << old.output;
  EXPECT_NE(rebuilt.output.find(Echoed("既に起動しています")), std::string::npos) << rebuilt.output;
  EXPECT_EQ(rebuilt.output.find(Echoed("プログラムの終了に失敗しました")), std::string::npos) << rebuilt.output;
}

TEST_F(SingleInstance, ARunningCopyThatNamedNoProcessIsNotJoined) {
  // A running copy without its id cannot be asked to close: after its Yes this copy does not
  // start beside it, and says why (in English in a game set to English; the other tests here see
  // the Japanese box).
  t4::platform::InstanceLock held("ゲーム", t4::platform::SystemPath(project.Path().string()));
  ASSERT_TRUE(held.TryAcquire());
  const std::string ini = Read("System.ini");
  std::ofstream(project.Path() / "System.ini", std::ios::trunc) << "English=1\r\n" << ini;
  EXPECT_EQ(Run("--headless --frames 5", "env TARNWICK4_ANSWERS=yes"), 1) << Stderr();
  EXPECT_NE(Stderr().find("Second copy: The running copy could not be replaced."), std::string::npos) << Stderr();
  EXPECT_NE(Log().find("did not close"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("cannot write the process id into the single-instance lock"), std::string::npos) << Log();
}

}  // namespace

namespace {

TEST_F(SingleInstance, YesAfterTheRunningCopyCrashedStartsThisCopyAndSignalsNoOne) {
  // The crashed copy's id is left in the lock, or was given to another process since.
  for (const bool reused : {false, true}) {
    SCOPED_TRACE(reused ? "id given to another process" : "id of the crashed copy");
    Copy& first = Start({"--frames", "100000000"}, false);
    ASSERT_TRUE(WaitFor(60, [&] { return Named() == first.pid; })) << "the first copy named itself in no lock";
    const std::string shot = (project.Path() / (reused ? "reused.png" : "crashed.png")).string();
    Copy& second = Start({"--frames", "5", "--screenshot", shot}, true);
    ASSERT_TRUE(WaitHeld({&second}));
    kill(first.pid, SIGKILL);
    Finish(first, 60);
    const pid_t parent = getpid();
    const pid_t bystander = fork();
    ASSERT_GE(bystander, 0);
    if (bystander == 0) {
      t4::test::EndWithParent(parent);
      pause();
      _exit(0);
    }
    if (reused) {
      t4::platform::InstanceLock probe("ゲーム", t4::platform::SystemPath(project.Path().string()));
      std::ofstream(probe.Path(), std::ios::trunc) << bystander << "\n";
    }
    Release(second);
    EXPECT_EQ(Finish(second, 120), 0) << second.output;
    EXPECT_NE(second.output.find(Echoed("既に起動しています")), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find(Echoed("プログラムの終了に失敗しました")), std::string::npos) << second.output;
    EXPECT_TRUE(std::filesystem::exists(shot)) << "the second copy did not play";
    EXPECT_EQ(waitpid(bystander, nullptr, WNOHANG), 0) << "a process that holds no lock was signalled";
    kill(bystander, SIGKILL);
    waitpid(bystander, nullptr, 0);
  }
}

TEST_F(SingleInstance, CopiesThatAllTakeOverLeaveExactlyOnePlaying) {
  // Each round, two copies ask while one plays; the first is let answer Yes, the second answers
  // the moment the copy it asked about gives up the lock, when the first has not yet named itself
  // in it. The one left playing is asked about in the next round.
  Copy* playing = &Start({}, false);
  ASSERT_TRUE(WaitFor(60, [&] { return Named() == playing->pid; })) << "the first copy named itself in no lock";
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Copy& a = Start({}, true);
    Copy& b = Start({}, true);
    ASSERT_TRUE(WaitHeld({&a, &b}));
    const pid_t asked = playing->pid;
    Release(a);
    // What the two copies said, and the report log they share, for a wait that fails.
    const auto lockKept = [&] {
      const bool asking = Alive(a);
      Alive(*playing);
      return "the playing copy kept the lock; its state is " + std::string(1, State(asked)) + "\n--- asking copy (" +
             (asking ? "running" : "ended with " + std::to_string(a.status)) + "):\n" + a.output +
             "--- playing copy:\n" + playing->output + "--- report log:\n" + Log();
    };
    ASSERT_TRUE(WaitFor(60, [&] { return Named() != asked; })) << lockKept();
    Release(b);
    EXPECT_EQ(Finish(*playing, 60), 0) << playing->output;
    // Exactly one of the two plays on, and it holds the lock; the other has ended.
    Copy* left = nullptr;
    ASSERT_TRUE(WaitFor(60,
                        [&] {
                          const bool aAlive = Alive(a), bAlive = Alive(b);
                          left = aAlive ? &a : &b;
                          return aAlive != bAlive && Named() == left->pid;
                        }))
        << "copies playing: " << Alive(a) + Alive(b) << "\n--- first:\n"
        << a.output << "--- second:\n"
        << b.output;
    Copy& ended = left == &a ? b : a;
    // One that lost the race says so; one that played and was taken over in turn ended in order.
    if (ended.status != 0) {
      EXPECT_EQ(ended.status, 1) << ended.output;
      EXPECT_NE(ended.output.find(Echoed("実行中のプログラムと入れ替われませんでした。")), std::string::npos)
          << ended.output;
    }
    playing = left;
  }
  kill(playing->pid, t4::platform::CLOSE_REQUEST_SIGNAL);
  EXPECT_EQ(Finish(*playing, 60), 0) << playing->output;
}

TEST_F(SingleInstance, AnInterruptWhileWaitingForTheRunningCopysCloseEndsTheAskingCopyAtOnce) {
  // The running copy, asked to close, stands in its write to a full stderr of the line that says
  // its save failed (a folder stands at the save's name), so its close does not come; the asking
  // copy waits for it, and is interrupted there (Ctrl+C). It ends in order, not ten seconds later
  // by the signal.
  std::filesystem::remove(project.Path() / "user_data" / "Window.dat");
  std::filesystem::create_directory(project.Path() / "user_data" / "Window.dat");
  Copy& running = Start({}, true);
  // Playing, so that its close has a save to write: one asked during its start-up ends at once.
  ASSERT_TRUE(WaitFor(60, [&] { return Named() == running.pid && t4::test::GameThreadRuns(running.pid); }))
      << "the running copy named itself in no lock, or never played";
  const Watcher watcher = FindWatcher(running.pid);
  ASSERT_GT(watcher.waits, 0) << "the copy has no close signal watcher that /proc shows asleep";
  Copy& next = Start({}, false);
  // It has asked once the running copy has taken a request: it then waits for that copy's end.
  ASSERT_TRUE(WaitFor(60, [&] { return !Alive(next) || watcher.Served(); })) << "the asking copy did not ask\n"
                                                                             << next.output;
  ASSERT_EQ(kill(next.pid, SIGINT), 0);
  EXPECT_EQ(Finish(next, 60), 0) << next.output;
  EXPECT_EQ(Named(), running.pid);
}

TEST_F(SingleInstance, ACloseAskedForTheMomentTheIdIsPublishedEndsTheCopy) {
  // A second copy may read the id and signal at once: the copy is stopped right after writing its
  // id, before the rest of its start-up, and signalled there.
  Copy& copy = Start({}, false, true);
  const std::string stop = RunToPublishedId(copy.pid);
  if (stop == CANNOT_TRACE_TEXT) GTEST_SKIP() << stop;
  ASSERT_EQ(stop, "");
  const Watcher watcher = FindWatcher(copy.pid);
  ASSERT_GT(watcher.waits, 0) << "the copy has no close signal watcher that /proc shows asleep";
  ASSERT_EQ(kill(copy.pid, t4::platform::CLOSE_REQUEST_SIGNAL), 0);
  // Served while the copy still stands right after its id: a request served later, further on in
  // its start-up, would only let the test pass.
  ASSERT_TRUE(WaitFor(60, [&] { return watcher.Served(); })) << "the copy's signal watcher did not serve the request";
  ASSERT_EQ(ptrace(PTRACE_DETACH, copy.pid, nullptr, nullptr), 0);
  EXPECT_EQ(Finish(copy, 60), 0) << "the copy did not close when asked to\n" << copy.output;
}

}  // namespace
