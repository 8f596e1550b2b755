// The private X server of the window tests does not outlive a test process that dies with it up,
// and never holds that process's output: ctest reads a test's output to its end, so a server left
// holding it would keep ctest waiting until the time limit, hours for a window test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/owned_child.h"
#include "support/patience.h"
#include "support/xvfb.h"

namespace {

// The field of /proc/PID/stat after the command's closing parenthesis: state, then parent.
bool StatOf(pid_t pid, char& state, pid_t& parent) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  return static_cast<bool>(rest >> state >> parent);
}

// The X server that `parent` started, or 0.
pid_t ServerOf(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    char state = 0;
    pid_t ppid = 0;
    std::string command;
    std::getline(std::ifstream(entry.path() / "comm"), command);
    if (command == "Xvfb" && StatOf(pid, state, ppid) && ppid == parent) return pid;
  }
  return 0;
}

bool Gone(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  return !StatOf(pid, state, parent) || state == 'Z' || state == 'X';
}

TEST(PrivateXServer, ATestProcessThatDiesTakesItsServerAlongAndLeavesItsOutputFree) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t parent = getpid();
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    t4::test::EndWithParent(parent);
    // The test process: its output is the pipe; it says its display and waits to be killed,
    // which runs no destructor.
    dup2(out[1], 1);
    t4::test::Xvfb x(64, 64);
    const std::string line = x.Display() + "\n";
    if (write(1, line.data(), line.size()) < 0) _exit(1);
    for (;;) pause();
  }
  close(out[1]);
  std::string said;
  char c = 0;
  bool eof = false;
  // The line, then the end of the output once the test process is killed.
  const auto readSome = [&] {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    const ssize_t n = read(out[0], &c, 1);
    if (n > 0)
      said += c;
    else if (n == 0)
      eof = true;
  };
  const bool named = t4::test::WaitFor(60, 10, [&] {
    readSome();
    return eof || (!said.empty() && said.back() == '\n');
  });
  const pid_t server = ServerOf(test);
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  ASSERT_TRUE(named && said.size() > 2 && said[0] == ':') << "no display named: '" << said << "'";
  ASSERT_NE(server, 0) << "no server found for the test process";
  const bool freed = t4::test::WaitFor(30, 10, [&] {
    readSome();
    return eof;
  });
  close(out[0]);
  EXPECT_TRUE(t4::test::WaitFor(30, 10, [&] { return Gone(server); })) << "the server outlived the test process";
  if (!Gone(server)) kill(server, SIGKILL);
  EXPECT_TRUE(freed) << "the test process's output was still held after it died";
}

}  // namespace
