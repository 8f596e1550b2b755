#include "platform/window/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/thread.h"

namespace t4::platform {

namespace {

// A file name from any text: letters and digits kept, everything else as hex.
std::string SafeName(const std::string& name) {
  std::string out;
  char hex[4];
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(hex, sizeof(hex), "%02x", c);
      out += hex;
    }
  }
  return out;
}

// Replaces the lock file's text (a process id, or nothing). False when it was not written whole.
bool ReplaceText(int fd, const std::string& text) {
  if (ftruncate(fd, 0) != 0) return false;
  return text.empty() || pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// Real milliseconds, whatever clock the game has installed.
long long RealMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Opens the lock file at `path` without following a link (a link planted in a shared folder
// would make the truncation below destroy whatever it points at), and keeps it only when it is a
// plain file of this user with no other name. -1 with `problem` set otherwise.
int OpenLockFile(const std::string& path, int flags, std::string& problem) {
  const int fd = OpenSoleFile(AT_FDCWD, path.c_str(), flags, 0600);
  if (fd < 0) {
    switch (errno) {
      // ELOOP: a clearer word than "too many levels of links".
      case ELOOP: problem = "it is a symbolic link"; break;
      case EMLINK: problem = "it has other names (hard links)"; break;
      case EAGAIN: problem = "it was replaced while it was opened"; break;
      case EISDIR:
      case EINVAL: problem = "it is not a plain file"; break;
      default: problem = std::strerror(errno);
    }
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0)
    problem = std::strerror(errno);
  else if (st.st_uid != geteuid())
    problem = "it belongs to another user";
  else
    return fd;
  close(fd);
  return -1;
}

// Opens or makes the lock file; a missing folder is made first when `makeFolder`.
int MakeLockFile(const std::string& path, bool makeFolder, std::string& problem) {
  int fd = OpenLockFile(path, O_RDWR | O_CREAT, problem);
  if (fd < 0 && errno == ENOENT && makeFolder) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    fd = OpenLockFile(path, O_RDWR | O_CREAT, problem);
  }
  return fd;
}

// Whether a folder or link of this owner may stand on the lock's way: this user's or the
// system's (root's).
bool TrustedOwner(uid_t owner) { return owner == geteuid() || owner == 0; }

// Why another user could take the folder `folder` and what it holds away (rename it, so that a
// second copy makes a new lock beside the first one's); empty when nobody can. Every folder on its
// way, links followed as the system follows them, must be this user's or the system's (root's),
// and one that others may write to must keep each entry to its owner (the sticky bit, as /tmp).
// A link on the way is a step of its owner's as a folder is: in a sticky folder its owner may put
// one to another folder in its place, and a second copy would lock there.
std::string WayProblem(const std::string& folder) {
  std::string problem;
  const int fd = OpenFolderStepByStep(
      AT_FDCWD, folder,
      [&problem](int at) {
        struct stat st {};
        if (fstat(at, &st) != 0)
          problem = std::strerror(errno);
        else if (!TrustedOwner(st.st_uid))
          problem = "a folder on its way belongs to another user";
        else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
          problem = "other users may write to a folder on its way";
        return !problem.empty();
      },
      [&problem](const struct stat& link) {
        if (!TrustedOwner(link.st_uid)) problem = "a link on its way belongs to another user";
        return !problem.empty();
      });
  if (fd >= 0) {
    close(fd);
    return "";
  }
  return problem.empty() ? std::strerror(errno) : problem;
}

// Why a runtime folder cannot hold this user's lock; empty when it can. The system makes that
// folder for its user alone: one of another user's (still named after su or sudo -u) is no place
// for this user's lock, even where this user may write to it; nor is one that others may write to,
// or one that another user could rename away, where a second copy would make a new lock.
std::string RuntimeFolderProblem(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users may write to it";
  return WayProblem(folder);
}

// Makes the player's own folder for the lock where it is missing, for the player alone; why it
// cannot hold the lock, empty when it can. One that others may write to, or that lies in a folder
// another user could take it away from, is no such folder.
std::string MakePrivateFolder(const std::string& folder) {
  std::error_code ec;
  const std::string parent = std::filesystem::path(folder).parent_path().string();
  if (!std::filesystem::exists(folder, ec)) {
    // The missing folders on the way are made only where the way to them is sound: never through
    // a link or folder another user could point or move elsewhere.
    std::filesystem::path existing = parent;
    while (existing.has_relative_path() && !std::filesystem::exists(existing, ec)) existing = existing.parent_path();
    if (std::string why = WayProblem(existing.string()); !why.empty()) return why;
    std::filesystem::create_directories(parent, ec);
  }
  if (std::string why = WayProblem(parent); !why.empty()) return why;
  if (!std::filesystem::exists(folder, ec) && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::strerror(errno);
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users may write to it";
  return "";
}

// Whether others than this user may put files into the folder (/tmp).
bool SharedFolder(const std::string& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// What stands at the lock's path in place of a plain file of this user (`st` is its lstat), in a
// few words; `problem` when it is such a file and the open failed for another reason.
std::string WhatStandsAt(const struct stat& st, const std::string& problem) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "it is a pipe";
  if (S_ISSOCK(st.st_mode)) return "it is a socket";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is a device";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if (st.st_nlink > 1) return "it has other names (hard links)";
  return problem;
}

// Whether two paths name the same file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The path a process's program file was started from (`exeLink` is its /proc/<pid>/exe), empty
// when unknown; `replaced` says whether that file has lost its name since.
std::string ProgramPath(const std::string& exeLink, bool& replaced) {
  constexpr std::string_view REPLACED = " (deleted)";
  char link[PATH_MAX + REPLACED.size() + 1];
  const ssize_t n = readlink(exeLink.c_str(), link, sizeof(link));
  replaced = false;
  if (n <= 0 || static_cast<size_t>(n) >= sizeof(link)) return "";
  std::string path(link, static_cast<size_t>(n));
  replaced = path.ends_with(REPLACED);
  if (replaced) path.resize(path.size() - REPLACED.size());
  return path;
}

// Whether the process (`proc` is its /proc folder) runs this program: the same file, or a file
// that lay at the same path and was replaced since, when the player rebuilt or updated the
// program while a copy ran. Only a file that had this program's own path counts so: another
// program's never does.
bool RunsThisProgram(const std::string& proc) {
  if (SameFile(proc + "/exe", "/proc/self/exe")) return true;
  bool theirsReplaced = false;
  bool oursReplaced = false;
  const std::string theirs = ProgramPath(proc + "/exe", theirsReplaced);
  const std::string ours = ProgramPath("/proc/self/exe", oursReplaced);
  return (theirsReplaced || oursReplaced) && !theirs.empty() && theirs == ours;
}

// A process named by its id, held through a process descriptor where the system has them, so that
// neither the close request nor the look at its end can reach a later process given the same id.
class NamedProcess {
 public:
  explicit NamedProcess(int pid) : m_pid(pid), m_fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {
    m_gone = m_fd < 0 && errno == ESRCH;
  }
  ~NamedProcess() {
    if (m_fd >= 0) close(m_fd);
  }
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;
  // False with errno set when the process cannot be signalled.
  bool Signal(int sig) {
    if (m_gone) {
      errno = ESRCH;
      return false;
    }
    return m_fd >= 0 ? syscall(SYS_pidfd_send_signal, m_fd, sig, nullptr, 0) == 0 : kill(m_pid, sig) == 0;
  }
  // Whether the process has ended, waiting up to `waitMs` for its end.
  bool Ended(int waitMs = 0) {
    if (m_fd < 0) {
      const bool gone = m_gone || (kill(m_pid, 0) != 0 && errno == ESRCH);
      if (!gone && waitMs > 0) SleepReal(static_cast<DWORD>(waitMs));
      return gone;
    }
    pollfd exited = {m_fd, POLLIN, 0};
    return poll(&exited, 1, waitMs) > 0;
  }
  // What /proc shows of the process: whether it runs this program, and whether it is
  // stopped (by SIGSTOP or from a terminal; a process held by a debugger is not). Read while the
  // process is held, and trusted only while it has not ended: the id cannot have been given to
  // another process in between.
  enum class Seen { ThisProgram, OtherProgram, Stopped, Ended };
  Seen Look() {
    const std::string proc = "/proc/" + std::to_string(m_pid);
    const bool same = RunsThisProgram(proc);
    std::string stat;
    std::getline(std::ifstream(proc + "/stat"), stat);
    // The state follows the command name in brackets, which may itself hold brackets.
    const size_t close = stat.rfind(')');
    const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    if (Ended()) return Seen::Ended;
    if (!same) return Seen::OtherProgram;
    return state == 'T' ? Seen::Stopped : Seen::ThisProgram;
  }

 private:
  int m_pid;
  int m_fd;
  bool m_gone = false;
};

// Waits for the copy that was asked to close to end, and takes the lock.
InstanceLock::Takeover AwaitClose(InstanceLock& lock, NamedProcess& copy, int closeWithinMs,
                                  const std::function<bool()>& calledOff) {
  using Takeover = InstanceLock::Takeover;
  // A copy that runs is closing: a busy machine or a long save makes that take its time, and
  // giving up before its end would leave no copy playing once it has closed.
  const long long start = RealMs();
  for (;;) {
    // Its end is seen before the lock is tried: its lock is free from then on.
    const bool ended = copy.Ended(10);
    if (lock.TryAcquire()) return Takeover::Taken;
    if (ended) return Takeover::TakenByAnother;
    if (copy.Look() == NamedProcess::Seen::Stopped) return Takeover::Stopped;
    if (RealMs() - start >= closeWithinMs) return Takeover::NotClosed;
    if (calledOff && calledOff()) return Takeover::CalledOff;
  }
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name, const SystemPath& folder, const SystemPath& fallback)
    : m_file("/tarnwick4-" + std::to_string(getuid()) + "-" + SafeName(name) + ".lock") {
  if (!folder.empty()) {
    m_places.push_back({folder.Bytes(), fallback.empty() ? Place::Given : Place::System});
    if (!fallback.empty()) m_places.push_back({fallback.Bytes(), Place::Given});
  } else {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) m_places.push_back({runtime, Place::System});
    // The player's own state folder: nobody else can put anything at the lock's name there.
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (state && state[0] == '/')
      m_places.push_back({std::string(state) + "/tarnwick4", Place::Private});
    else if (home && home[0] == '/')
      m_places.push_back({std::string(home) + "/.local/state/tarnwick4", Place::Private});
    m_places.push_back({"/tmp", Place::Given});
  }
  m_path = m_places.front().folder + m_file;
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::FallBack(const std::string& why) {
  // The first folder passed over is the one the player would look in.
  if (m_fellBackFrom.empty()) {
    m_fellBackFrom = m_places[m_place].folder;
    m_fellBackWhy = why;
  }
  ++m_place;
  m_path = m_places[m_place].folder + m_file;
}

bool InstanceLock::TryAcquire() {
  if (m_held) return true;
  while (m_fd < 0 && !m_unguarded) {
    const Place& place = m_places[m_place];
    const bool last = m_place + 1 == m_places.size();
    std::string why = place.kind == Place::System    ? RuntimeFolderProblem(place.folder)
                      : place.kind == Place::Private ? MakePrivateFolder(place.folder)
                                                     : "";
    if (why.empty()) {
      // A runtime folder is the system's: it is used as it stands, never made here.
      m_fd = MakeLockFile(m_path, place.kind == Place::Given, m_problem);
      if (m_fd >= 0) break;
      const int error = errno;
      struct stat st {};
      if (lstat(m_path.c_str(), &st) == 0) {
        // Something stands at the lock's name. In a folder others may write to, that may be
        // anyone's doing: it must not keep the player from playing, so this copy starts without
        // the lock. Elsewhere it is the lock's own problem (a copy that went elsewhere would not
        // meet one using it), said as what stands there.
        m_problem = WhatStandsAt(st, m_problem);
        m_unguarded = SharedFolder(place.folder);
        break;
      }
      // The folder takes no file (read-only, full).
      if (errno == ENOENT && !last) why = std::strerror(error);
    }
    if (why.empty() || last) {
      if (!why.empty()) m_problem = "the folder " + place.folder + " cannot hold it (" + why + ")";
      break;
    }
    FallBack(why);
  }
  m_unavailable = m_fd < 0 && !m_unguarded;
  if (m_unguarded) return true;
  if (m_fd < 0) return false;
  m_problem.clear();
  if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) return false;
  m_held = true;
  // An earlier copy's id goes at once. The lock is held even when it cannot: PublishProcessId
  // replaces the text, or says that it cannot.
  ReplaceText(m_fd, "");
  return true;
}

InstanceLock::Takeover InstanceLock::TakeOver(int askWithinMs, int closeWithinMs,
                                              const std::function<bool()>& calledOff) {
  m_askedPid = 0;
  m_namedPid = 0;
  const long long start = RealMs();
  for (;;) {
    // Called off before the running copy is asked, it is not asked at all.
    if (calledOff && calledOff()) return Takeover::CalledOff;
    // The id is read and its process held before the lock is tried: when the lock is then still
    // held and the id still there, the process held is the holder (each holder clears the id it
    // finds). An id left by a copy that crashed names no one once the lock is free.
    std::unique_ptr<NamedProcess> holder;
    const int pid = RunningProcessId();
    if (pid > 0 && pid != getpid()) holder = std::make_unique<NamedProcess>(pid);
    if (TryAcquire()) return Takeover::Taken;
    m_namedPid = 0;
    if (holder && RunningProcessId() == pid) {
      m_namedPid = pid;
      switch (holder->Look()) {
        case NamedProcess::Seen::ThisProgram:
          if (holder->Signal(CLOSE_REQUEST_SIGNAL)) {
            m_askedPid = pid;
            return AwaitClose(*this, *holder, closeWithinMs, calledOff);
          }
          if (errno == EPERM) return Takeover::CannotAsk;
          break;
        // A stopped copy would only close once continued, long after this one gave up.
        case NamedProcess::Seen::Stopped: return Takeover::Stopped;
        // Not asked; the lock may yet change hands within the time.
        case NamedProcess::Seen::OtherProgram: break;
        case NamedProcess::Seen::Ended: m_namedPid = 0; break;
      }
    }
    if (RealMs() - start >= askWithinMs) return m_namedPid ? Takeover::NotThisProgram : Takeover::NotClosed;
    SleepReal(10);
  }
}

int InstanceLock::RunningProcessId() const {
  std::string problem;
  const int fd = OpenLockFile(m_path, O_RDONLY, problem);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof(text) - 1, 0);
  close(fd);
  if (n <= 0) return 0;
  const int pid = std::atoi(text);
  return pid > 0 ? pid : 0;
}

bool InstanceLock::PublishProcessId() {
  if (!m_held || m_fd < 0) return false;
  return ReplaceText(m_fd, std::to_string(getpid()) + "\n");
}

void InstanceLock::Release() {
  if (m_fd < 0) return;
  // Only a copy that finds the lock held reads the id, and the holder cleared the text when it
  // took the lock: an id left here when the clearing fails misleads no one.
  if (m_held) ReplaceText(m_fd, "");
  close(m_fd);  // also drops the flock
  m_fd = -1;
  m_held = false;
}

namespace {
void (*g_onClose)() = nullptr;
int g_signalPipe[2] = {-1, -1};
std::atomic<bool> g_endOnSignal{false};

void OnSignal(int sig) {
  const int saved = errno;
  const char c = static_cast<char>(sig);
  // The pipe does not block: were it ever full, enough close requests are waiting already.
  while (write(g_signalPipe[1], &c, 1) < 0 && errno == EINTR) {
  }
  errno = saved;
}
// Ends the process by the signal, as it would end without a handler, so that whoever started it
// sees the signal in its status.
[[noreturn]] void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  _exit(128 + sig);
}
// The watcher: takes every close request, the thread that serves signals. It allocates nothing, so
// that a close asked for when memory has run out is still served: each request is served as it is
// read.
void WatchCloseSignals(int signalFd, int endWithinMs) {
  // The first interrupt, and the moment it ends the process by; 0 while none came. A second
  // copy's request sets no such moment: a close on a slow disk or a starved machine may take
  // longer, and the copy that asked waits for it.
  int first = 0;
  long long endAt = 0;
  const auto serve = [&](int sig) {
    const bool interrupt = sig != CLOSE_REQUEST_SIGNAL;
    // Once the game has closed, a second copy's request has nothing left to close.
    if (g_endOnSignal) {
      if (interrupt) EndBySignal(sig);
      return;
    }
    if (interrupt && !first) {
      first = sig;
      endAt = RealMs() + endWithinMs;
    }
    // A close that could not be asked for (memory run out) still ends the process by the signal
    // once its time is up.
    try {
      if (g_onClose) g_onClose();
    } catch (...) {
    }
  };
  for (;;) {
    pollfd ready[2] = {{g_signalPipe[0], POLLIN, 0}, {signalFd, POLLIN, 0}};
    const long long left = first ? endAt - RealMs() : -1;
    if (first && left <= 0) EndBySignal(first);
    const int r = poll(ready, signalFd < 0 ? 1 : 2, first ? static_cast<int>(std::min<long long>(left, INT_MAX)) : -1);
    // A descriptor closed or broken would wake the wait at once, for ever: the watcher stops
    // reading, but a close already asked for still ends the process in time.
    if ((r < 0 && errno != EINTR) ||
        (r > 0 && ((ready[0].revents | ready[1].revents) & (POLLNVAL | POLLHUP | POLLERR)))) {
      if (!first) return;
      SleepReal(static_cast<DWORD>(std::max<long long>(0, endAt - RealMs())));
      EndBySignal(first);
    }
    if (r <= 0) continue;
    signalfd_siginfo info;
    while (signalFd >= 0 && read(signalFd, &info, sizeof(info)) == sizeof(info))
      serve(static_cast<int>(info.ssi_signo));
    char c;
    while (read(g_signalPipe[0], &c, 1) == 1) serve(c);
  }
}
}  // namespace

void EndOnCloseSignals() { g_endOnSignal = true; }

void InstallCloseSignalHandler(void (*onClose)(), int endWithinMs) {
  if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  g_onClose = onClose;
  // A hang-up (the terminal that started the game closed) closes as a termination does, unless
  // the game was started to outlive its terminal (nohup): then it stays ignored.
  struct sigaction hangUp {};
  sigaction(SIGHUP, nullptr, &hangUp);
  const bool takeHangUp = hangUp.sa_handler != SIG_IGN;
  // A thread started before this call may still have the signals let in: the handler passes
  // those on through the pipe.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Calls interrupted elsewhere in the program resume instead of failing.
  sa.sa_flags = SA_RESTART;
  sigset_t closeSignals;
  sigemptyset(&closeSignals);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, CLOSE_REQUEST_SIGNAL}) {
    if (sig == SIGHUP && !takeHangUp) continue;
    sigaction(sig, &sa, nullptr);
    sigaddset(&closeSignals, sig);
  }
  // Everywhere else the signals stay blocked, in this thread and in every thread it starts from
  // now on, and the watcher reads them from a signal descriptor. No handler runs then, so none
  // can be put off or lost: a thread sanitizer, for one, defers the handler of a signal that
  // comes while a thread is not waiting, and can drop one that was pending when a thread first
  // let the signals in. Without the descriptor, this thread lets them in again and the handler
  // serves everywhere.
  pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
  const int signalFd = signalfd(-1, &closeSignals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd < 0) pthread_sigmask(SIG_UNBLOCK, &closeSignals, nullptr);
  try {
    StartNamedThread("t4 signals", [signalFd, endWithinMs] { WatchCloseSignals(signalFd, endWithinMs); }).detach();
  } catch (...) {
    // No watcher: the handler serves again everywhere, and until a close can be served (the
    // start fails now) a signal ends the process as it would without one.
    for (int sig : {SIGTERM, SIGINT, SIGHUP, CLOSE_REQUEST_SIGNAL})
      if (sigismember(&closeSignals, sig)) signal(sig, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &closeSignals, nullptr);
    if (signalFd >= 0) close(signalFd);
    throw;
  }
}

}  // namespace t4::platform
