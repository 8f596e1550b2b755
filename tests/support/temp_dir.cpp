#include "support/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace t4::test {

namespace {

// A test ended by an interrupt or a kill runs no destructor, and would leave its folders behind.
// So a watcher process, started with the first folder, is told the name of each folder made and
// each removed, and once the test process has ended, however it ended (its end of the socket then
// closes), removes those still there. It waits a little for the test's programs to go first: they
// end with the test, but a moment after its descriptors are closed.
const char* const WATCHER_SCRIPT = R"(
/^[+]/ { held[substr($0, 2)] = 1; next }
/^-/ { delete held[substr($0, 2)]; next }
END {
  for (path in held) {
    if (index(path, "'") == 0)
      system("for i in 1 2 3 4 5 6 7 8 9 10; do rm -rf '" path "' 2> /dev/null; [ -e '" path "' ] || exit 0; sleep 0.2; done")
  }
}
)";

// The test's end of the socket to the watcher, or -1 when none could be started.
int Watcher() {
  static const int fd = [] {
    // A socket and not a pipe: a write after the watcher is gone fails instead of ending the test
    // with a broken-pipe signal.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
      // It holds none of the test's output, which ctest reads to its end, and no other descriptor.
      // An interrupt or a termination of the test's whole process group is not for it: it ends
      // when the test has ended.
      dup2(ends[1], 0);
      if (quiet >= 0) {
        dup2(quiet, 1);
        dup2(quiet, 2);
      }
      close_range(3, ~0U, 0);
      signal(SIGINT, SIG_IGN);
      signal(SIGTERM, SIG_IGN);
      signal(SIGHUP, SIG_IGN);
      execl("/bin/sh", "sh", "-c", "exec awk \"$1\"", "sh", WATCHER_SCRIPT, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (quiet >= 0) close(quiet);
    close(ends[1]);
    if (pid < 0) {
      close(ends[0]);
      return -1;
    }
    return ends[0];
  }();
  return fd;
}

void TellWatcher(char what, const std::filesystem::path& path) {
  const int fd = Watcher();
  if (fd < 0) return;
  const std::string line = what + path.string() + "\n";
  send(fd, line.data(), line.size(), MSG_NOSIGNAL);
}

}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto candidate = std::filesystem::temp_directory_path() / ("t4test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      m_path = candidate;
      break;
    }
  }
  TellWatcher('+', m_path);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
  TellWatcher('-', m_path);
}

std::filesystem::path TempDir::WriteFile(const std::string& relative, const std::string& bytes) const {
  auto path = m_path / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string TempDir::ReadFile(const std::string& relative) const { return test::ReadFile(m_path / relative); }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ListTree(const std::filesystem::path& folder) {
  // Sorted: a folder's listing order is the file system's, which a removed file may change.
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string line = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_regular_file()) line += " " + ReadFile(entry.path());
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string tree;
  for (const std::string& line : lines) tree += line + "\n";
  return tree;
}

ScopedCurrentDir::ScopedCurrentDir(const std::filesystem::path& dir) : m_previous(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ec;
  std::filesystem::current_path(m_previous, ec);
}

}  // namespace t4::test
