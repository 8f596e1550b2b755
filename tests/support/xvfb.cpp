#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/patience.h"

namespace t4::test {

namespace {
constexpr int READY_SECONDS = 30;  // stretched by Patience()

std::string Ended(int status) {
  return WIFSIGNALED(status) ? "server killed by signal " + std::to_string(WTERMSIG(status))
                             : "server exited " + std::to_string(WEXITSTATUS(status));
}

// The end of what the server wrote to its stderr, where it says why it stopped.
std::string Said(int log) {
  struct stat st {};
  if (log < 0 || fstat(log, &st) != 0 || st.st_size <= 0) return "";
  const off_t from = std::max<off_t>(0, st.st_size - 800);
  std::string text(static_cast<size_t>(st.st_size - from), '\0');
  const ssize_t n = pread(log, text.data(), text.size(), from);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text.empty() ? "" : "; it said:\n" + text;
}
}  // namespace

Xvfb::Xvfb(int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The server writes its display number to this pipe once it accepts clients. Both ends are
  // closed on exec, so that no other child of the test process keeps the pipe open; the child
  // lets the server inherit its end alone.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    m_failure = std::string("no pipe for the display number: ") + std::strerror(errno);
    return;
  }
  // Everything the child needs is made before the fork: the test process has other threads. The
  // server's messages go to a file without a name, read back only for a failure message.
  const std::string fd = std::to_string(ends[1]);
  const pid_t parent = getpid();
  m_log = open("/tmp", O_TMPFILE | O_RDWR | O_APPEND | O_CLOEXEC, 0600);
  const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
  m_pid = fork();
  if (m_pid == 0) {
    fcntl(ends[1], F_SETFD, 0);
    // The server holds none of the test process's own output, which ctest reads to its end: a
    // server left by a test that died would keep ctest waiting until the time limit. Nor is it
    // left at all: it gets SIGTERM when the thread that started it ends.
    if (quiet >= 0) {
      dup2(quiet, 0);
      dup2(quiet, 1);
      dup2(m_log >= 0 ? m_log : quiet, 2);
    }
    // Nor does it keep any other descriptor the test process left open across exec: a death
    // test's parent waits for the end of the child's pipes.
    if (ends[1] > 3) close_range(3, ends[1] - 1, 0);
    close_range(ends[1] + 1, ~0U, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  if (quiet >= 0) close(quiet);
  if (m_pid < 0) {
    m_failure = std::string("no fork: ") + std::strerror(errno);
    close(ends[0]);
    return;
  }
  // The number ends with a newline. A server that could not start exits, which closes the pipe.
  std::string number;
  bool ended = false;
  for (int i = 0; i < READY_SECONDS * 10 * Patience() && !ended; ++i) {
    pollfd p{ends[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    const ssize_t n = read(ends[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n')
      ended = true;
    else
      number += c;
  }
  close(ends[0]);
  const bool named =
      !number.empty() && number.size() <= 5 && number.find_first_not_of("0123456789") == std::string::npos;
  if (ended && named) {
    m_display = ":" + number;
    return;
  }
  if (!ended) {
    m_bSlow = true;
    Stop();
    return;
  }
  // The pipe closed without a number: the server is ending or named nothing usable. It is ended
  // at once if it still runs, and how it ended is kept for Status().
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
  m_failure =
      "no display named (" + Ended(status) + (number.empty() ? "" : ", it wrote '" + number + "'") + ")" + Said(m_log);
}

Xvfb::~Xvfb() {
  Stop();
  if (m_log >= 0) close(m_log);
}

std::string Xvfb::Status() {
  int status = 0;
  if (m_bSlow)
    return "the server did not accept clients within " + std::to_string(READY_SECONDS * Patience()) + " s" +
           Said(m_log);
  if (!m_failure.empty()) return m_failure;
  if (m_pid <= 0) return "no server";
  if (waitpid(m_pid, &status, WNOHANG) == 0) return "server up";
  m_pid = -1;
  m_failure = Ended(status) + Said(m_log);
  return m_failure;
}

void Xvfb::Kill() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  m_pid = -1;
}

void Xvfb::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  m_pid = -1;
}

}  // namespace t4::test
