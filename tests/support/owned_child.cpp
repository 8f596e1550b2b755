#include "support/owned_child.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace t4::test {

void EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A parent that ended before the call above sends nothing.
  if (getppid() != parent) _exit(127);
}

namespace {

// The status of the child `pid` once it has ended; nothing when it could not be waited for, or
// had not ended within `seconds` (it is then killed).
std::optional<int> EndedWithin(pid_t pid, int seconds) {
  int status = 0;
  for (long waited = 0;; waited += 10) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return status;
    if (got < 0 && errno != EINTR) return std::nullopt;
    if (waited >= seconds * 1000L) break;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

}  // namespace

int RunShell(const std::string& command, int seconds) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    EndWithParent(parent);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return EndedWithin(pid, seconds).value_or(-1);
}

int StatusInChild(const std::function<int()>& body, int seconds) {
  // What the test has written so far is not written a second time by the child.
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1000;
  if (pid == 0) {
    EndWithParent(parent);
    _exit(body());
  }
  const std::optional<int> status = EndedWithin(pid, seconds);
  if (!status) return -1000;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -WTERMSIG(*status);
}

}  // namespace t4::test
