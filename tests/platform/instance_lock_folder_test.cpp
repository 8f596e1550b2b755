// The single-instance lock makes its folder when it is missing, and says so when it cannot have
// a lock at all instead of letting a copy run unguarded; only a plain file of this user is a lock,
// and nothing is written through a link or anything else planted at its path; the holder's process
// id is published when the lock file takes it, and a file that does not take it is reported. A
// copy that takes over asks only a copy of this program, never a stopped one, and waits for the one
// it asked for as long as that one runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/window/instance_lock.h"
#include "support/owned_child.h"
#include "support/patience.h"
#include "support/real_time.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Takeover = t4::platform::InstanceLock::Takeover;

TEST(InstanceLockFolder, MissingFolderIsCreatedAndAnImpossibleOneIsReported) {
  t4::test::TempDir dir;
  dir.WriteFile("plain-file", "x");
  struct Case {
    fs::path folder;
    bool acquired;
  };
  for (const Case& c : {Case{dir.Path() / "a" / "b", true}, Case{dir.Path() / "plain-file" / "sub", false}}) {
    SCOPED_TRACE(c.folder.string());
    t4::platform::InstanceLock lock("game", t4::platform::SystemPath(c.folder.string()));
    EXPECT_EQ(lock.TryAcquire(), c.acquired);
    EXPECT_EQ(lock.Unavailable(), !c.acquired);
    EXPECT_EQ(lock.TryAcquire(), c.acquired) << "asked again";
    EXPECT_EQ(fs::exists(lock.Path()), c.acquired);
    if (c.acquired) {
      // A second holder in the same folder is refused, but the lock itself is there.
      t4::platform::InstanceLock other("game", t4::platform::SystemPath(c.folder.string()));
      EXPECT_FALSE(other.TryAcquire());
      EXPECT_FALSE(other.Unavailable());
    }
  }
}

TEST(InstanceLockFolder, OnlyAPlainFileOfThisUserIsALockAndNothingIsWrittenThroughAnythingElse) {
  // Another file of the user's, which something planted at the lock path leads to. It starts
  // with a number, which a look through the link would take for a process id.
  const std::string precious = "4242 must survive the start\n";
  struct Case {
    const char* what;
    void (*plant)(const std::string& lockPath, const std::string& target, const std::string& missing);
    bool acquired;
    // Only root can give a file to another user.
    bool asRoot = false;
  };
  const Case cases[] = {
      {"symbolic link to a file",
       [](const std::string& l, const std::string& t, const std::string&) {
         ASSERT_EQ(symlink(t.c_str(), l.c_str()), 0);
       },
       false},
      {"symbolic link to nothing",
       [](const std::string& l, const std::string&, const std::string& m) {
         ASSERT_EQ(symlink(m.c_str(), l.c_str()), 0);
       },
       false},
      {"second name of a file",
       [](const std::string& l, const std::string& t, const std::string&) { ASSERT_EQ(link(t.c_str(), l.c_str()), 0); },
       false},
      {"pipe",
       [](const std::string& l, const std::string&, const std::string&) { ASSERT_EQ(mkfifo(l.c_str(), 0600), 0); },
       false},
      // Another user's file is neither read nor written, not even by root.
      {"another user's file",
       [](const std::string& l, const std::string&, const std::string&) {
         std::ofstream(l) << "4242\n";
         ASSERT_EQ(chown(l.c_str(), 65534, 65534), 0);
       },
       false, true},
      // A lock left by an earlier copy, with its id: the lock, and the id goes.
      {"plain file", [](const std::string& l, const std::string&, const std::string&) { std::ofstream(l) << "4242\n"; },
       true},
  };
  for (const Case& c : cases) {
    if (c.asRoot && geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    t4::test::TempDir dir;
    const std::string target = dir.WriteFile("elsewhere/precious.txt", precious).string();
    const std::string missing = (dir.Path() / "elsewhere" / "missing.txt").string();
    t4::platform::InstanceLock lock("game", t4::platform::SystemPath((dir.Path() / "locks").string()));
    fs::create_directories(dir.Path() / "locks");
    c.plant(lock.Path(), target, missing);
    EXPECT_EQ(lock.RunningProcessId(), c.acquired ? 4242 : 0);
    EXPECT_EQ(lock.TryAcquire(), c.acquired);
    EXPECT_EQ(lock.Unavailable(), !c.acquired);
    EXPECT_EQ(lock.Problem().empty(), c.acquired) << lock.Problem();
    EXPECT_FALSE(lock.PublishProcessId() && !c.acquired);
    lock.Release();
    if (c.asRoot) {
      EXPECT_EQ(t4::test::ReadFile(lock.Path()), "4242\n");
    }
    EXPECT_EQ(t4::test::ReadFile(target), precious);
    EXPECT_FALSE(fs::exists(missing));
    if (c.acquired) {
      EXPECT_EQ(lock.RunningProcessId(), 0);
    }
  }
}

// Makes `at` a link to the folder `to` of this user's, owned by `owner`, in a folder of mode
// `folderMode` (sticky, so that each entry there is its owner's to take away).
void LinkOfUser(const fs::path& at, const fs::path& to, mode_t folderMode, uid_t owner) {
  fs::create_directory(to);
  ASSERT_EQ(chmod(to.c_str(), 0700), 0);
  ASSERT_EQ(chmod(at.parent_path().c_str(), folderMode), 0);
  fs::create_directory_symlink(to, at);
  ASSERT_EQ(lchown(at.c_str(), owner, owner), 0);
}

TEST(InstanceLockFolder, ARuntimeFolderThatCannotHoldTheLockGivesWayButALockFileInItDoesNot) {
  enum class Outcome { Runtime, Fallback, Refused };
  struct Case {
    const char* what;
    void (*make)(const fs::path& runtime);
    Outcome outcome;
    // Root may write anywhere, and only root can give a file to another user.
    int onlyAsRoot;  // 1 as root only, -1 as another user only, 0 as anyone
  };
  const Case cases[] = {
      {"a folder of this user", [](const fs::path& r) { fs::create_directory(r); }, Outcome::Runtime, 0},
      {"a plain file", [](const fs::path& r) { std::ofstream(r) << "x"; }, Outcome::Fallback, 0},
      // The folder of a user who logged out: the system's to make, not this program's.
      {"missing", [](const fs::path&) {}, Outcome::Fallback, 0},
      // What su or sudo -u leaves in the environment.
      {"another user's folder",
       [](const fs::path& r) {
         fs::create_directory(r);
         ASSERT_EQ(chmod(r.c_str(), 0700), 0);
         ASSERT_EQ(chown(r.c_str(), 65534, 65534), 0);
       },
       Outcome::Fallback, 1},
      {"a folder of this user that takes no file",
       [](const fs::path& r) {
         fs::create_directory(r);
         ASSERT_EQ(chmod(r.c_str(), 0500), 0);
       },
       Outcome::Fallback, -1},
      // Another user could take the lock file, or the folder, away while a copy plays, and a
      // second copy would make a new lock.
      {"a folder of this user that others may write to",
       [](const fs::path& r) {
         fs::create_directory(r);
         ASSERT_EQ(chmod(r.c_str(), 0777), 0);
       },
       Outcome::Fallback, 0},
      {"a folder of this user in a folder others may write to",
       [](const fs::path& r) {
         fs::create_directory(r);
         ASSERT_EQ(chmod(r.parent_path().c_str(), 0777), 0);
       },
       Outcome::Fallback, 0},
      // Another user's link on the way is that user's to point elsewhere while a copy plays (in /tmp
      // where the system does not keep links to their folder's owner, or in a folder of a group),
      // and a second copy would lock in another folder of this user's. Only root can give a link
      // to another user.
      {"a folder of this user reached through another user's link in a sticky folder",
       [](const fs::path& r) { LinkOfUser(r, r.parent_path() / "mine", 01777, 65534); }, Outcome::Fallback, 1},
      {"a folder of this user reached through another user's link in a sticky folder of a group",
       [](const fs::path& r) { LinkOfUser(r, r.parent_path() / "mine", 01770, 65534); }, Outcome::Fallback, 1},
      {"a folder of this user reached through this user's own link in a sticky folder",
       [](const fs::path& r) { LinkOfUser(r, r.parent_path() / "mine", 01777, geteuid()); }, Outcome::Runtime, 0},
      // A copy that went elsewhere would not meet one that uses the lock.
      {"another user's lock file in this user's folder",
       [](const fs::path& r) {
         fs::create_directory(r);
         const fs::path lock = r / t4::platform::InstanceLock("game", t4::platform::SystemPath(r.string()))
                                       .Path()
                                       .substr(r.string().size() + 1);
         std::ofstream(lock) << "4242\n";
         ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
       },
       Outcome::Refused, 1},
      {"a link at the lock's name",
       [](const fs::path& r) {
         fs::create_directory(r);
         const std::string lock = t4::platform::InstanceLock("game", t4::platform::SystemPath(r.string())).Path();
         ASSERT_EQ(symlink((r.parent_path() / "elsewhere").c_str(), lock.c_str()), 0);
       },
       Outcome::Refused, 0},
  };
  for (const Case& c : cases) {
    if ((c.onlyAsRoot == 1 && geteuid() != 0) || (c.onlyAsRoot == -1 && geteuid() == 0)) continue;
    SCOPED_TRACE(c.what);
    t4::test::TempDir dir;
    const fs::path runtime = dir.Path() / "runtime";
    const fs::path fallback = dir.Path() / "fallback";
    c.make(runtime);
    t4::platform::InstanceLock lock("game", t4::platform::SystemPath(runtime.string()),
                                    t4::platform::SystemPath(fallback.string()));
    const std::string inRuntime = lock.Path();
    EXPECT_EQ(lock.TryAcquire(), c.outcome != Outcome::Refused) << lock.Problem();
    EXPECT_EQ(lock.Unavailable(), c.outcome == Outcome::Refused);
    const bool fellBack = c.outcome == Outcome::Fallback;
    EXPECT_EQ(lock.FellBackFrom(), fellBack ? runtime.string() : "");
    EXPECT_EQ(lock.FellBackWhy().empty(), !fellBack);
    EXPECT_EQ(fs::path(lock.Path()).parent_path(), fellBack ? fallback : runtime);
    if (fellBack) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(inRuntime)));
      // A second copy started the same way meets the first in the fallback folder.
      t4::platform::InstanceLock second("game", t4::platform::SystemPath(runtime.string()),
                                        t4::platform::SystemPath(fallback.string()));
      EXPECT_FALSE(second.TryAcquire());
      EXPECT_FALSE(second.Unavailable());
      EXPECT_EQ(second.Path(), lock.Path());
    } else {
      EXPECT_FALSE(fs::exists(fallback));
    }
    lock.Release();
    if (fs::exists(runtime)) fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::add);
  }
}

// The player's state folder holds the lock only where no other user could take it away: were it in
// a folder others may write to (without the sticky bit) or another user's, that user could rename
// the lock folder away while a copy plays, and a second copy would make a new one and play beside
// the first. Such a state folder is passed over, and a second copy meets the first where the lock
// went instead.
TEST(InstanceLockFolder, AStateFolderAnotherUserCouldTakeAwayIsPassedOver) {
  struct Case {
    const char* what;
    const char* state;  // XDG_STATE_HOME, below the test folder
    bool kept;
    bool onlyAsRoot;  // only root can give a folder to another user
  };
  const Case cases[] = {
      {"in a folder of this user's own", "mine", true, false},
      {"in a folder others may write to", "open", false, false},
      {"in another user's folder others may write to", "theirs", false, true},
      {"in a folder others may write to, which keeps each entry to its owner", "sticky", true, false},
      {"in a folder of this user's, reached through a link in a folder others may write to", "open/to-mine", false,
       false},
      {"deep below a folder others may write to", "open/deep/er", false, false},
      // That user could point the link at another folder of this user's, and a second copy would
      // make its state folder and lock there; nothing is made through it. Only root can give a
      // link to another user.
      {"in a folder of this user's, reached through another user's link in a sticky folder", "shared/their-link", false,
       true},
      {"below a folder of this user's, reached through another user's link in a sticky folder",
       "shared/their-link/deeper", false, true},
      {"in a folder of this user's, reached through this user's own link in a sticky folder", "shared/my-link", true,
       false},
  };
  const t4::test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  // The lock that a passed-over state folder leaves in /tmp is this test's own.
  const std::string name = "state-folder-test-" + std::to_string(getpid());
  for (const Case& c : cases) {
    if (c.onlyAsRoot && geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    t4::test::TempDir dir;
    for (const auto& [folder, mode] :
         {std::pair{"mine", 0700}, {"open", 0777}, {"theirs", 0777}, {"sticky", 01777}, {"shared", 01770}}) {
      fs::create_directory(dir.Path() / folder);
      ASSERT_EQ(chmod((dir.Path() / folder).c_str(), mode), 0);
    }
    if (geteuid() == 0) {
      ASSERT_EQ(chown((dir.Path() / "theirs").c_str(), 65534, 65534), 0);
      LinkOfUser(dir.Path() / "shared" / "their-link", dir.Path() / "mine", 01770, 65534);
    }
    LinkOfUser(dir.Path() / "shared" / "my-link", dir.Path() / "mine", 01770, geteuid());
    fs::create_directory_symlink(dir.Path() / "mine", dir.Path() / "open" / "to-mine");
    const fs::path state = dir.Path() / c.state;
    const t4::test::ScopedEnv stateHome("XDG_STATE_HOME", state.c_str());

    t4::platform::InstanceLock first(name);
    ASSERT_TRUE(first.TryAcquire()) << first.Problem();
    EXPECT_EQ(fs::path(first.Path()).parent_path(), c.kept ? state / "tarnwick4" : fs::path("/tmp"));
    EXPECT_EQ(first.FellBackFrom(), c.kept ? "" : (state / "tarnwick4").string());
    if (!c.kept) {
      EXPECT_FALSE(first.FellBackWhy().empty());
      EXPECT_TRUE(fs::is_empty(dir.Path() / "mine")) << "a folder was made in this user's folder";
      // The other user renames the state folder away, had it been made.
      std::error_code ec;
      fs::rename(state / "tarnwick4", state / "taken-away", ec);
    }
    t4::platform::InstanceLock second(name);
    EXPECT_FALSE(second.TryAcquire()) << "a second copy plays beside the first in " << second.Path();
    EXPECT_EQ(second.Path(), first.Path());
    first.Release();
    if (!c.kept) fs::remove(first.Path());
  }
}

TEST(InstanceLockFolder, ProcessIdIsPublishedOrItsFailureReported) {
  t4::test::TempDir dir;
  t4::platform::InstanceLock lock("game", t4::platform::SystemPath(dir.Path().string()));
  EXPECT_FALSE(lock.PublishProcessId()) << "published without holding the lock";
  ASSERT_TRUE(lock.TryAcquire());
  EXPECT_EQ(lock.RunningProcessId(), 0);
  EXPECT_TRUE(lock.PublishProcessId());
  EXPECT_EQ(lock.RunningProcessId(), getpid());
  lock.Release();
  EXPECT_EQ(lock.RunningProcessId(), 0);

  // A lock file that cannot be written (no file may grow here) is still a lock, but takes no id.
  // Tried in a child process, whose limit ends with it.
  const pid_t parent = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    t4::test::EndWithParent(parent);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit none = {0, 0};
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(3);
    t4::platform::InstanceLock limited("game", t4::platform::SystemPath(dir.Path().string()));
    if (!limited.TryAcquire()) _exit(4);
    _exit(limited.PublishProcessId() ? 5 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Processes that hold the lock, or are named in it, while another copy takes it over. Each but the
// bystanders is a copy of this test program that holds the lock and names itself in it.
class InstanceLockTakeover : public ::testing::Test {
 protected:
  enum class Holder {
    Bystander,  // another program, named in a lock the test holds
    Replaced,   // the same, run from a file that was removed since
    Stopped,    // a copy stopped (SIGSTOP)
    Stubborn,   // a copy that does not close when asked
    Slow,       // a copy that closes long after it was asked
  };
  static constexpr int SLOW_CLOSE_MS = 1500;
  void TearDown() override {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Starts the holder and returns once it is named in the lock.
  void Start(Holder kind) {
    // Closed by the bystander's start of its program, written by a copy that holds the lock.
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const std::string replaced = m_dir.Str() + "/sleep";
    if (kind == Holder::Replaced) {
      const fs::path sleep = fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep";
      ASSERT_TRUE(fs::copy_file(sleep, replaced));
    }
    const pid_t parent = getpid();
    m_pid = fork();
    ASSERT_GE(m_pid, 0);
    if (m_pid == 0) {
      t4::test::EndWithParent(parent);
      close(ready[0]);
      if (kind == Holder::Bystander) {
        execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
      }
      if (kind == Holder::Replaced) {
        execl(replaced.c_str(), "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
      }
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, t4::platform::CLOSE_REQUEST_SIGNAL);
      if (kind == Holder::Slow) sigprocmask(SIG_BLOCK, &term, nullptr);
      if (kind == Holder::Stubborn) signal(t4::platform::CLOSE_REQUEST_SIGNAL, SIG_IGN);
      t4::platform::InstanceLock lock("game", t4::platform::SystemPath(m_dir.Str()));
      if (!lock.TryAcquire() || !lock.PublishProcessId()) _exit(2);
      if (write(ready[1], "x", 1) != 1) _exit(2);
      if (kind == Holder::Stopped) raise(SIGSTOP);
      if (kind == Holder::Slow) {
        int sig = 0;
        sigwait(&term, &sig);
        usleep(SLOW_CLOSE_MS * 1000);
        _exit(0);
      }
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    const ssize_t got = read(ready[0], &byte, 1);
    close(ready[0]);
    if (kind == Holder::Replaced) fs::remove(replaced);
    if (kind == Holder::Bystander || kind == Holder::Replaced) {
      ASSERT_EQ(got, 0) << "the bystander did not start";
      ASSERT_TRUE(m_held.TryAcquire());
      std::ofstream(m_held.Path(), std::ios::trunc) << m_pid << "\n";
    } else {
      ASSERT_EQ(got, 1) << "the holder did not take the lock";
    }
    if (kind == Holder::Stopped) {
      ASSERT_TRUE(t4::test::WaitFor(60, 1, [&] { return State() == 'T'; })) << "the holder did not stop";
    }
  }
  char State() const {
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(m_pid) + "/stat"), stat);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
  }
  // Whether the close request was sent to the holder and waits there (a stopped process takes none).
  bool TermPending() const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("ShdPnd:", 0) == 0)
        return (std::stoull(line.substr(7), nullptr, 16) >> (t4::platform::CLOSE_REQUEST_SIGNAL - 1)) & 1;
    }
    return false;
  }
  bool Alive() { return waitpid(m_pid, nullptr, WNOHANG) == 0; }
  t4::test::TempDir m_dir;
  t4::platform::InstanceLock m_held{"game", t4::platform::SystemPath(m_dir.Str())};
  pid_t m_pid = 0;
};

TEST_F(InstanceLockTakeover, OnlyARunningCopyIsAskedAndOneThatRunsIsWaitedFor) {
  // The wait before a copy is asked is short, the wait for its end long: a slow close must
  // outlast the first and end within the second.
  constexpr int ASK_MS = 300;
  const int closeMs = 60000 * t4::test::Patience();
  struct Case {
    const char* what;
    Holder holder;
    int closeWithinMs;
    Takeover result;
    bool asked;
    bool endsByItself;
    // When this copy is itself asked to close during the wait, as an interrupt asks; -1: never.
    int callOffAfterMs = -1;
  };
  const Case cases[] = {
      {"another program named in the lock", Holder::Bystander, closeMs, Takeover::NotThisProgram, false, false},
      {"another program whose file was removed", Holder::Replaced, closeMs, Takeover::NotThisProgram, false, false},
      {"a stopped copy", Holder::Stopped, closeMs, Takeover::Stopped, false, false},
      {"a copy that does not close", Holder::Stubborn, 300, Takeover::NotClosed, true, false},
      {"a copy that closes slowly", Holder::Slow, closeMs, Takeover::Taken, true, true},
      // The wait is called off within a moment, and a copy not asked yet is never asked.
      {"a copy that does not close, the wait called off", Holder::Stubborn, closeMs, Takeover::CalledOff, true, false,
       200},
      {"a copy called off before it is asked", Holder::Slow, closeMs, Takeover::CalledOff, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.holder);
    t4::platform::InstanceLock asker("game", t4::platform::SystemPath(m_dir.Str()));
    ASSERT_FALSE(asker.TryAcquire());
    const long long start = t4::test::NowMs();
    const auto calledOff = [&] { return c.callOffAfterMs >= 0 && t4::test::NowMs() - start >= c.callOffAfterMs; };
    EXPECT_EQ(asker.TakeOver(ASK_MS, c.closeWithinMs, calledOff), c.result);
    const long long took = t4::test::NowMs() - start;
    EXPECT_EQ(asker.NamedProcessId(), c.result == Takeover::CalledOff && !c.asked ? 0 : m_pid);
    EXPECT_EQ(asker.AskedProcessId(), c.asked ? m_pid : 0);
    // The slow copy outlasts the short wait; the stubborn one is waited for to the deadline, unless
    // the wait is called off.
    if (c.callOffAfterMs >= 0)
      EXPECT_LT(took, c.closeWithinMs);
    else
      EXPECT_GE(took, c.holder == Holder::Slow ? SLOW_CLOSE_MS : c.holder == Holder::Stubborn ? c.closeWithinMs : 0);
    if (c.endsByItself) {
      int status = 0;
      EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      m_pid = 0;
    } else {
      // Not signalled: the bystander would have ended, the stopped copy would hold the request.
      EXPECT_TRUE(Alive());
      EXPECT_FALSE(TermPending());
    }
    TearDown();
    m_pid = 0;
    m_held.Release();
  }
}

}  // namespace
