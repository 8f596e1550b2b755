#include "platform/window/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/clock.h"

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
  bool Ended() {
    if (m_fd < 0) return m_gone || (kill(m_pid, 0) != 0 && errno == ESRCH);
    pollfd exited = {m_fd, POLLIN, 0};
    return poll(&exited, 1, 0) > 0;
  }

 private:
  int m_pid;
  int m_fd;
  bool m_gone = false;
};

}  // namespace

InstanceLock::InstanceLock(const std::string& name, const std::string& folder) {
  std::string dir = folder;
  if (dir.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    dir = runtime && *runtime ? runtime : "/tmp";
  }
  m_path = dir + "/tarnwick4-" + std::to_string(getuid()) + "-" + SafeName(name) + ".lock";
}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::TryAcquire() {
  if (m_held) return true;
  if (m_fd < 0) {
    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0 && errno == ENOENT) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
      m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
  }
  m_unavailable = m_fd < 0;
  if (m_fd < 0) return false;
  if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) return false;
  m_held = true;
  // An earlier copy's id goes at once. The lock is held even when it cannot: PublishProcessId
  // replaces the text, or says that it cannot.
  ReplaceText(m_fd, "");
  return true;
}

bool InstanceLock::AcquireWithin(int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    if (TryAcquire()) return true;
    if (m_unavailable || waited >= timeoutMs) return false;
    SleepReal(10);
  }
}

InstanceLock::Takeover InstanceLock::TakeOverWithin(int timeoutMs) {
  std::unique_ptr<NamedProcess> asked;
  for (int waited = 0;; waited += 10) {
    // The id is read and its process held before the lock is tried: when the lock is then still
    // held and the id still there, the process held is the holder (each holder clears the id it
    // finds). An id left by a copy that crashed names no one once the lock is free.
    std::unique_ptr<NamedProcess> holder;
    const int pid = asked ? 0 : RunningProcessId();
    if (pid > 0 && pid != getpid()) holder = std::make_unique<NamedProcess>(pid);
    // Its end is seen before the lock is tried: its lock is free from then on.
    const bool askedEnded = asked && asked->Ended();
    if (TryAcquire()) return Takeover::Taken;
    if (askedEnded) return Takeover::TakenByAnother;
    if (holder && RunningProcessId() == pid) {
      if (holder->Signal(SIGTERM))
        asked = std::move(holder);
      else if (errno == EPERM)
        return Takeover::CannotAsk;
    }
    if (waited >= timeoutMs) return Takeover::NotClosed;
    SleepReal(10);
  }
}

int InstanceLock::RunningProcessId() const {
  const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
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

void OnSignal(int) {
  const int saved = errno;
  const char c = 1;
  // The pipe does not block: were it ever full, enough close requests are waiting already.
  while (write(g_signalPipe[1], &c, 1) < 0 && errno == EINTR) {
  }
  errno = saved;
}
}  // namespace

void InstallCloseSignalHandler(void (*onClose)()) {
  if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  g_onClose = onClose;
  // A thread started before this call may still have the signals let in: the handler passes
  // those on through the pipe.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Calls interrupted elsewhere in the program resume instead of failing.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Everywhere else the signals stay blocked, in this thread and in every thread it starts from
  // now on, and the watcher reads them from a signal descriptor. No handler runs then, so none
  // can be put off or lost: a thread sanitizer, for one, defers the handler of a signal that
  // comes while a thread is not waiting, and can drop one that was pending when a thread first
  // let the signals in. Without the descriptor, this thread lets them in again and the handler
  // serves everywhere.
  sigset_t closeSignals;
  sigemptyset(&closeSignals);
  sigaddset(&closeSignals, SIGTERM);
  sigaddset(&closeSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
  const int signalFd = signalfd(-1, &closeSignals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd < 0) pthread_sigmask(SIG_UNBLOCK, &closeSignals, nullptr);
  std::thread([signalFd] {
    for (;;) {
      pollfd ready[2] = {{g_signalPipe[0], POLLIN, 0}, {signalFd, POLLIN, 0}};
      const int r = poll(ready, signalFd < 0 ? 1 : 2, -1);
      if (r < 0 && errno != EINTR) return;
      if (r <= 0) continue;
      // A descriptor closed or broken would wake the wait at once, for ever.
      if ((ready[0].revents | ready[1].revents) & (POLLNVAL | POLLHUP | POLLERR)) return;
      int requests = 0;
      signalfd_siginfo info;
      while (signalFd >= 0 && read(signalFd, &info, sizeof(info)) == sizeof(info)) ++requests;
      char c;
      while (read(g_signalPipe[0], &c, 1) == 1) ++requests;
      for (; requests > 0; --requests) {
        if (g_onClose) g_onClose();
      }
    }
  }).detach();
}

}  // namespace t4::platform
